#pragma once
// 32-byte aligned, zero-filled heap blocks. The heap start and its size are
// kept in the two pointer-sized slots just before the returned address.
// Large blocks are kept for reuse when freed (block_reserve.h).

#include <cstddef>

namespace quorel {

inline constexpr std::size_t kAlignment = 32;

// A zero-filled block of `bytes` bytes aligned to 32; null when the heap
// refuses or the size cannot be represented. Zero bytes still give a valid
// aligned address. Never throws.
void* alignedAlloc(std::size_t bytes) noexcept;

// Returns a block from alignedAlloc; null is ignored.
void alignedFree(void* block) noexcept;

}  // namespace quorel
