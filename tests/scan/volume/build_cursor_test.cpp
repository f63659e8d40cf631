// The order of a volume build: in one go or in steps of any size, the same
// frames with the same weights in the same order, and every bin reported
// done once, empty bins included.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "scan/volume/build_cursor.h"

namespace quorel {

namespace {

struct Visit {
  char kind;  // 'f' a frame, 'b' a bin done
  int32_t value;
  float weight;
  bool operator==(const Visit&) const = default;
};

AngleBins someBins() {
  AngleBins bins;
  bins.add(0, 4);
  bins.add(3, 0);
  bins.add(3, 7);
  bins.add(3, 2);
  bins.add(9, 1);
  bins.add(255, 5);
  bins.add(255, 6);
  return bins;
}

// The build's order written out: bin by bin, each frame weighted 1 / the
// frames of its bin, then the bin done.
std::vector<Visit> nestedOrder(const AngleBins& bins) {
  std::vector<Visit> order;
  for (int32_t b = 0; b < kAngleBinCount; ++b) {
    for (const int32_t f : bins[b]) order.push_back({'f', f, 1.0f / static_cast<float>(bins[b].size())});
    order.push_back({'b', b, 0});
  }
  return order;
}

TEST(BuildCursor, StepsOfAnySizeVisitTheFramesOfTheWholeBuild) {
  const AngleBins bins = someBins();
  for (const int32_t step : {1, 2, 3, 7, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(step);
    BuildCursor cursor(bins);
    EXPECT_EQ(cursor.frameCount(), 7);
    std::vector<Visit> order;
    int32_t steps = 0;
    float lastFraction = -1;
    while (!cursor.done()) {
      const int32_t handed = cursor.advance(
          step, [&](int32_t f, float w) { order.push_back({'f', f, w}); },
          [&](int32_t b) { order.push_back({'b', b, 0}); });
      EXPECT_LE(handed, step);
      EXPECT_GE(handed, 1) << "a step that hands nothing would never end";
      EXPECT_GT(cursor.fraction(), lastFraction);
      lastFraction = cursor.fraction();
      ASSERT_LT(++steps, 100);
    }
    EXPECT_EQ(order, nestedOrder(bins));
    EXPECT_EQ(cursor.framesDone(), 7);
    EXPECT_EQ(cursor.fraction(), 1.0f);
  }
}

TEST(BuildCursor, FramesBinnedAfterTheStartDoNotJoinTheBuild) {
  AngleBins bins = someBins();
  BuildCursor cursor(bins);
  bins.add(3, 9);  // would change the weights of bin 3
  std::vector<Visit> order;
  cursor.advance(
      std::numeric_limits<int32_t>::max(), [&](int32_t f, float w) { order.push_back({'f', f, w}); },
      [&](int32_t b) { order.push_back({'b', b, 0}); });
  EXPECT_EQ(order, nestedOrder(someBins()));
}

TEST(BuildCursor, AFrameThatRaisesIsNotVisitedAgain) {
  BuildCursor cursor(someBins());
  int32_t calls = 0;
  EXPECT_THROW(cursor.advance(
                   2, [&](int32_t, float) { if (++calls == 1) throw "GL error"; }, [](int32_t) {}),
               const char*);
  std::vector<int32_t> frames;
  cursor.advance(
      std::numeric_limits<int32_t>::max(), [&](int32_t f, float) { frames.push_back(f); }, [](int32_t) {});
  EXPECT_EQ(frames, (std::vector<int32_t>{0, 7, 2, 1, 5, 6}));
  EXPECT_TRUE(cursor.done());
}

TEST(BuildCursor, WithoutFramesTheBuildIsDoneInOneStep) {
  BuildCursor cursor{AngleBins{}};
  int32_t binsDone = 0;
  EXPECT_EQ(cursor.advance(1, [](int32_t, float) { FAIL(); }, [&](int32_t) { ++binsDone; }), 0);
  EXPECT_EQ(binsDone, kAngleBinCount);
  EXPECT_TRUE(cursor.done());
  EXPECT_EQ(cursor.fraction(), 1.0f);
}

}  // namespace

}  // namespace quorel
