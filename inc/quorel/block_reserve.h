#pragma once
// The reserve of large heap blocks behind alignedAlloc: a freed block of at
// least kReserveMinBlock bytes is kept (up to kReserveCapacity bytes in all)
// and handed to the next request it fits, so that a new work image of a size
// seen before (a new detector, a frame size that comes back) reuses pages
// that are already mapped instead of faulting fresh ones in. Blocks above the
// capacity go back to the heap at once. Thread-safe: one mutex, taken only
// for blocks of the reserve's sizes.

#include <cstddef>

namespace quorel {

// bytes: below this the heap's own free lists already reuse mapped pages.
inline constexpr std::size_t kReserveMinBlock = std::size_t{128} << 10;
// bytes kept at most: the work images of a few 1280 x 720 detectors.
inline constexpr std::size_t kReserveCapacity = std::size_t{64} << 20;

// A kept heap start whose capacity is at least `bytes` and at most a quarter
// more (the smallest such), taken out of the reserve; null when none fits.
// `capacity` receives its size in bytes. The block's contents are stale.
void* takeReservedBlock(std::size_t bytes, std::size_t& capacity) noexcept;
// Keeps a heap start of `capacity` bytes; false when the block is too small
// for the reserve or would overfill it (the caller frees it then).
bool keepReservedBlock(void* start, std::size_t capacity) noexcept;
// Bytes the reserve holds now.
std::size_t reservedBytes() noexcept;
// Gives every kept block back to the heap (as before a malloc_trim).
void releaseReservedBlocks() noexcept;

}  // namespace quorel
