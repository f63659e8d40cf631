// The wide-angle lens scans (tools/synth/frame_categories.h): their lens
// sees about 120 degrees across the frame, bends the board's straight rows
// visibly, and the aim offset takes the board near every edge of the frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "tools/synth/frame_categories.h"
#include "tools/synth/scan_path.h"

namespace quorel {

namespace synth {
namespace {

constexpr int kFrames = 24;

// The ray angles through the frame's left and right edge midpoints, degrees.
double fieldAcross(const SynthCamera& camera) {
  const V3d left = camera.rayDirection({0, 240}).normalized(), right = camera.rayDirection({640, 240}).normalized();
  return std::acos(left.dot(right)) / kDegree;
}

TEST(WideLensScans, SeeAbout120DegreesAndTakeTheBoardToEveryEdge) {
  for (const FrameCategory& category : wideLensCategories(kFrames)) {
    SCOPED_TRACE(category.name);
    const ScanSettings& scan = category.job.scan;
    ASSERT_EQ(scan.width, 640);
    ASSERT_EQ(scan.height, 480);
    EXPECT_NEAR(fieldAcross(framePose(scan, 0).camera), 120, 10);
    // The least distance of any corner from each frame edge, over the scan.
    double left = 1e9, right = 1e9, top = 1e9, bottom = 1e9, worstBow = 0;
    const PageBoard& board = category.job.render.board;
    for (int i = 0; i < kFrames; ++i) {
      const SynthCamera camera = framePose(scan, i).camera;
      for (int r = 0; r < board.rows; ++r) {
        const std::optional<V2d> first = camera.project({0, double(r), 0});
        const std::optional<V2d> last = camera.project({double(board.columns - 1), double(r), 0});
        for (int c = 0; c < board.columns; ++c) {
          const std::optional<V2d> p = camera.project({double(c), double(r), 0});
          ASSERT_TRUE(p && first && last);
          left = std::min(left, p->x), right = std::min(right, 639 - p->x);
          top = std::min(top, p->y), bottom = std::min(bottom, 479 - p->y);
          // How far the row's corner lies off the chord of its end corners
          // (through a pinhole: 0, whatever the perspective).
          const V2d chord = (*last - *first).normalized();
          const V2d off = *p - *first;
          worstBow = std::max(worstBow, std::fabs(off.x * chord.y - off.y * chord.x));
        }
      }
    }
    for (const double margin : {left, right, top, bottom}) EXPECT_LT(margin, 40) << "an edge the board never nears";
    EXPECT_GT(worstBow, 5) << "rows stay nearly straight";
  }
}

}  // namespace
}  // namespace synth

}  // namespace quorel
