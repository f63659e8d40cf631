#pragma once
// The page point (z = 0, board cells) a lens-corrected pixel sees: the pose
// model restricted to the page plane is a homography, inverted once per
// frame.

#include <Imath/ImathVec.h>

#include <array>

#include "geometry/pose_matrix.h"

namespace quorel {

class PageHomography {
 public:
  explicit PageHomography(const PoseMatrix& model);
  // NaN where the pixel's ray misses the page in front of the camera.
  Imath::V2d pageAt(const Imath::V2d& corrected) const;
  // The lens-corrected pixel of a page point; NaN behind the camera.
  Imath::V2d pixelAt(const Imath::V2d& page) const;

 private:
  std::array<double, 4> viewport_;
  double h_[3][3] = {}, inverse_[3][3] = {};
  bool valid_ = false;
};

}  // namespace quorel
