#include "quorel/block_reserve.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <type_traits>

// Kept blocks are poisoned, so that a use after free still shows under the
// address sanitizer (the macros do nothing in other builds).
#include <sanitizer/asan_interface.h>

namespace quorel {

namespace {

struct Kept {
  void* start = nullptr;
  std::size_t capacity = 0;
};

// Trivially destructible, so that blocks freed by other objects' destructors
// at exit still find it; what it holds at exit is still reachable, not leaked.
struct Reserve {
  std::mutex mutex;
  std::array<Kept, 64> blocks{};
  std::size_t count = 0, bytes = 0;
};

static_assert(std::is_trivially_destructible_v<Reserve>);
constinit Reserve reserve;

}  // namespace

void* takeReservedBlock(std::size_t bytes, std::size_t& capacity) noexcept {
  if (bytes < kReserveMinBlock) return nullptr;
  const std::lock_guard lock(reserve.mutex);
  std::size_t best = reserve.count;
  for (std::size_t i = 0; i < reserve.count; ++i) {
    const std::size_t c = reserve.blocks[i].capacity;
    if (c >= bytes && c - bytes <= bytes / 4 && (best == reserve.count || c < reserve.blocks[best].capacity)) best = i;
  }
  if (best == reserve.count) return nullptr;
  const Kept taken = reserve.blocks[best];
  reserve.blocks[best] = reserve.blocks[--reserve.count];
  reserve.bytes -= taken.capacity;
  capacity = taken.capacity;
  ASAN_UNPOISON_MEMORY_REGION(taken.start, taken.capacity);
  return taken.start;
}

bool keepReservedBlock(void* start, std::size_t capacity) noexcept {
  if (start == nullptr || capacity < kReserveMinBlock) return false;
  const std::lock_guard lock(reserve.mutex);
  if (reserve.count == reserve.blocks.size() || capacity > kReserveCapacity - reserve.bytes) return false;
  reserve.blocks[reserve.count++] = {start, capacity};
  reserve.bytes += capacity;
  ASAN_POISON_MEMORY_REGION(start, capacity);
  return true;
}

std::size_t reservedBytes() noexcept {
  const std::lock_guard lock(reserve.mutex);
  return reserve.bytes;
}

void releaseReservedBlocks() noexcept {
  const std::lock_guard lock(reserve.mutex);
  for (std::size_t i = 0; i < reserve.count; ++i) {
    ASAN_UNPOISON_MEMORY_REGION(reserve.blocks[i].start, reserve.blocks[i].capacity);
    std::free(reserve.blocks[i].start);
  }
  reserve.count = reserve.bytes = 0;
}

}  // namespace quorel
