#pragma once
// The evidence the preview carves with: where one posed frame clearly shows
// the printed page. Kept behind a small interface, so that a better source
// of evidence can take the place of the coarse page mask.

#include <Imath/ImathVec.h>

#include <optional>

#include "geometry/camera_pose.h"
#include "quorel/carray.h"
#include "scan/carve/page_mask.h"
#include "scan/frames/cube_geometry.h"
#include "scan/frames/stream_checks.h"

namespace quorel {

// A box of volume coordinates (the unit cube of cube_geometry.h), lo <= hi.
struct VolumeBox {
  Imath::V3d lo{0, 0, 0}, hi{1, 1, 1};
};

// One frame as the evidence sees it, at the evidence's own scale: `mask`
// holds mask.width x mask.height pixels of a frame of `shape` seen through
// `pose` (pixel (i, j) of the mask at (i, j) of that frame). Only Page
// pixels carve: the ray through such a pixel is empty down to the page.
struct PreviewSight {
  PageMask mask;
  StreamShape shape;
  CameraPose pose;
};

class PreviewEvidence {
 public:
  virtual ~PreviewEvidence() = default;
  // The sight of a frame: `samples` a tUshort array of shape.width x
  // shape.height (checked by the caller), `pose` finite (poseIsFinite).
  // Pixels are classed at least where `region` of `cube` is seen; the rest
  // may be OffPage. None when the frame tells nothing (a pose that sees
  // the region from behind, too little of the page in view).
  virtual std::optional<PreviewSight> sight(const cArray& samples, const StreamShape& shape, const CameraPose& pose,
                                         const CubePlacement& cube, const VolumeBox& region) const = 0;
};

}  // namespace quorel
