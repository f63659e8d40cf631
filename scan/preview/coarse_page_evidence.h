#pragma once
// The page mask (page_mask.h) of a frame taken at a coarse scale: every
// n-th pixel of every n-th row, so that a frame is classed in a fraction of
// the time its whole mask takes. Only the pixels where the hull still
// stands are classed. The mask's rules stay as they are (a pixel near a
// square's border, near something that is not page or darker than the page
// is Unknown), so what it calls Page is page at any scale.

#include <cstdint>
#include <optional>

#include "scan/preview/preview_sight.h"

namespace quorel {

// Frames are taken at a scale that leaves them at most this wide, pixels:
// a voxel of a 64^3 preview over a cube that fills a third of a frame
// still covers a few of its pixels.
inline constexpr int32_t kMostSightWidth = 320;

class CoarsePageEvidence : public PreviewEvidence {
 public:
  explicit CoarsePageEvidence(int32_t mostWidth = kMostSightWidth) : mostWidth_(mostWidth) {}
  std::optional<PreviewSight> sight(const cArray& samples, const StreamShape& shape, const CameraPose& pose,
                                 const CubePlacement& cube, const VolumeBox& region) const override;

 private:
  int32_t mostWidth_;
};

// The step a frame of `shape` is taken at: the least that leaves it at
// most `mostWidth` pixels wide and maps its pose model exactly (it divides
// the width and the height, leaves the difference of the two even and a
// YUYV width even); 1 when none does.
int32_t sightStep(const StreamShape& shape, int32_t mostWidth);

// The frame taken every `step` pixels and rows, `step` as sightStep gives
// it: its shape and samples (a YUYV frame keeps a U and a V sample for each
// pair of pixels), and the pose that sees the page at its pixel (x, y)
// where `pose` sees it at (step x, step y) of the frame (the lens centre
// scaled; the pose model and the lens follow the frame width).
struct ScaledFrame {
  StreamShape shape;
  cArray samples;
  CameraPose pose;
};
ScaledFrame scaledFrame(const cArray& samples, const StreamShape& shape, const CameraPose& pose, int32_t step);

}  // namespace quorel
