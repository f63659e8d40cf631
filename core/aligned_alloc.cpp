#include "quorel/aligned_alloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace quorel {

namespace {
constexpr std::size_t kSlack = kAlignment + sizeof(void*);
}

void* alignedAlloc(std::size_t bytes) noexcept {
  if (bytes > std::numeric_limits<std::size_t>::max() - kSlack) return nullptr;
  void* start = std::calloc(bytes + kSlack, 1);
  if (start == nullptr) return nullptr;
  // Rounding (start + slack) down keeps at least one pointer slot before the
  // result and at most `slack` bytes of offset, so the block always fits.
  const auto address = reinterpret_cast<std::uintptr_t>(start) + kSlack;
  auto* result = reinterpret_cast<void*>(address & ~static_cast<std::uintptr_t>(kAlignment - 1));
  std::memcpy(static_cast<char*>(result) - sizeof(void*), &start, sizeof(void*));
  return result;
}

void alignedFree(void* block) noexcept {
  if (block == nullptr) return;
  void* start = nullptr;
  std::memcpy(&start, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
  std::free(start);
}

}  // namespace quorel
