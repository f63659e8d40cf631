#include "quorel/block_reserve.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "quorel/aligned_alloc.h"

namespace quorel {

namespace {

constexpr std::size_t kFrameBytes = 640 * 480 * sizeof(float);

bool allZero(const void* block, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < bytes; ++i)
    if (p[i] != 0) return false;
  return true;
}

class BlockReserveTest : public ::testing::Test {
 protected:
  void SetUp() override { releaseReservedBlocks(); }
  void TearDown() override { releaseReservedBlocks(); }
};

TEST_F(BlockReserveTest, AFreedWorkImageIsReusedZeroFilled) {
  void* first = alignedAlloc(kFrameBytes);
  ASSERT_NE(first, nullptr);
  std::memset(first, 0xff, kFrameBytes);  // a float NaN pattern the next owner must not see
  alignedFree(first);
  EXPECT_GE(reservedBytes(), kFrameBytes);
  void* second = alignedAlloc(kFrameBytes);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second, first) << "the kept pages were not reused";
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % kAlignment, 0u);
  EXPECT_TRUE(allZero(second, kFrameBytes));
  EXPECT_EQ(reservedBytes(), 0u);
  alignedFree(second);
  const std::size_t kept = reservedBytes();
  alignedFree(alignedAlloc(kReserveMinBlock / 2));  // the heap's own lists serve small blocks
  EXPECT_EQ(reservedBytes(), kept) << "only large blocks are kept";
}

// Which kept block a request takes: one that fits without wasting more than
// a quarter of it, the smallest such.
TEST_F(BlockReserveTest, ARequestTakesOnlyABlockThatFitsIt) {
  struct Case {
    std::size_t kept, asked;
    bool reused;
  };
  for (const Case c : {Case{kFrameBytes, kFrameBytes, true}, Case{kFrameBytes, kFrameBytes / 4, false},
                       Case{kFrameBytes, kFrameBytes + 1, false}, Case{kFrameBytes, kFrameBytes - 1000, true}}) {
    releaseReservedBlocks();
    void* kept = alignedAlloc(c.kept);
    alignedFree(kept);
    void* asked = alignedAlloc(c.asked);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked == kept, c.reused) << c.kept << " kept, " << c.asked << " asked";
    EXPECT_TRUE(allZero(asked, c.asked));
    std::memset(asked, 0xab, c.asked);  // the whole block is writable
    alignedFree(asked);
  }
}

TEST_F(BlockReserveTest, TheReserveNeverHoldsMoreThanItsCapacity) {
  std::vector<void*> blocks;
  for (std::size_t held = 0; held < 2 * kReserveCapacity; held += 4 * kFrameBytes)
    blocks.push_back(alignedAlloc(4 * kFrameBytes));
  for (void* b : blocks) {
    ASSERT_NE(b, nullptr);
    alignedFree(b);
  }
  EXPECT_GT(reservedBytes(), 0u);
  EXPECT_LE(reservedBytes(), kReserveCapacity);
  releaseReservedBlocks();
  EXPECT_EQ(reservedBytes(), 0u);
}

// Detectors on other threads take and give back blocks at once: every block
// still comes zero-filled and whole (ASan finds any block handed out twice).
TEST_F(BlockReserveTest, ThreadsShareTheReserve) {
  std::vector<std::thread> threads;
  std::vector<int> dirty(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &dirty] {
      for (int i = 0; i < 50; ++i) {
        const std::size_t bytes = kFrameBytes / (1 + (i + t) % 3);
        auto* p = static_cast<unsigned char*>(alignedAlloc(bytes));
        if (p == nullptr || !allZero(p, bytes)) ++dirty[t];
        if (p != nullptr) std::memset(p, t + 1, bytes);
        alignedFree(p);
      }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(dirty[t], 0) << "thread " << t;
}

// Under the address sanitizer a kept block is poisoned until it is handed
// out again, so a use after free of a work image still shows.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOREL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUOREL_TEST_ASAN 1
#endif
#ifdef QUOREL_TEST_ASAN
TEST_F(BlockReserveTest, AKeptBlockIsPoisonedUntilHandedOut) {
  void* first = alignedAlloc(kFrameBytes);
  ASSERT_NE(first, nullptr);
  alignedFree(first);
  ASSERT_GE(reservedBytes(), kFrameBytes);
  EXPECT_TRUE(__asan_address_is_poisoned(first));
  void* second = alignedAlloc(kFrameBytes);
  ASSERT_EQ(second, first);
  EXPECT_EQ(__asan_region_is_poisoned(second, kFrameBytes), nullptr);
  alignedFree(second);
}
#endif

}  // namespace

}  // namespace quorel
