#include "quorel/aligned_alloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "quorel/block_reserve.h"

namespace quorel {

namespace {
// The heap start and its size in bytes sit in the two pointer-sized slots
// just before the returned address.
constexpr std::size_t kSlots = 2 * sizeof(void*);
constexpr std::size_t kSlack = kAlignment + kSlots;

char* alignedIn(void* start) {
  // Rounding (start + slack) down keeps both slots before the result and at
  // most `slack` bytes of offset, so the block always fits.
  const auto address = reinterpret_cast<std::uintptr_t>(start) + kSlack;
  return reinterpret_cast<char*>(address & ~static_cast<std::uintptr_t>(kAlignment - 1));
}
}  // namespace

void* alignedAlloc(std::size_t bytes) noexcept {
  if (bytes > std::numeric_limits<std::size_t>::max() - kSlack) return nullptr;
  std::size_t capacity = bytes + kSlack;
  void* start = takeReservedBlock(capacity, capacity);
  char* result = nullptr;
  if (start != nullptr) {
    result = alignedIn(start);
    std::memset(result, 0, bytes);  // a kept block holds its last owner's data
  } else {
    start = std::calloc(capacity, 1);
    if (start == nullptr) return nullptr;
    result = alignedIn(start);
  }
  std::memcpy(result - sizeof(void*), &start, sizeof(void*));
  std::memcpy(result - kSlots, &capacity, sizeof(capacity));
  return result;
}

void alignedFree(void* block) noexcept {
  if (block == nullptr) return;
  void* start = nullptr;
  std::size_t capacity = 0;
  std::memcpy(&start, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
  std::memcpy(&capacity, static_cast<char*>(block) - kSlots, sizeof(capacity));
  if (!keepReservedBlock(start, capacity)) std::free(start);
}

}  // namespace quorel
