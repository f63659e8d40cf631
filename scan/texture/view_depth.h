#pragma once
// What a camera frame sees of the mesh: for every pixel of the frame (in
// the pose model's lens-corrected pixels, pose_matrix.h) the depth of the
// nearest triangle, so that a surface point hidden behind another part of
// the mesh is known to be hidden.
//
// Depth: the clip w of the pose model's projection, the distance in front
// of the camera along its axis, in mesh units (board cells).

#include <Imath/ImathVec.h>

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/pose_matrix.h"

namespace quorel {

// Where a camera sees a point: its window pixel position (x right, y down,
// pixel (i, j) centred on (i, j)) and its depth; `ahead`
// false for a point at or behind the camera's plane (pixel and depth are
// then meaningless).
struct ViewPoint {
  Imath::V2d pixel;
  double depth = 0;
  bool ahead = false;
};
ViewPoint viewPoint(const PoseMatrix& matrix, const Imath::V3d& p);

class ViewDepth {
 public:
  // The depth of the nearest of `triangles` (indices into `vertices`, three a
  // triangle, each below vertices.size() / 3) at the centre of every pixel
  // of a `width` x `height` frame seen through `matrix`. Triangles with a
  // corner behind the camera are left out.
  ViewDepth(const PoseMatrix& matrix, int32_t width, int32_t height, std::span<const float> vertices,
            std::span<const int32_t> triangles);

  // Whether the point seen at `seen` is the nearest surface at its pixel,
  // within `tolerance` (mesh units): false beyond the frame or behind the
  // camera.
  bool sees(const ViewPoint& seen, double tolerance) const;
  // Whether the point seen at `seen` lies in the frame, in front of the camera.
  bool inFrame(const ViewPoint& seen) const;
  // The nearest depth at pixel (x, y) of the frame; infinity where no
  // triangle covers it.
  float depthAt(int32_t x, int32_t y) const { return depth_[static_cast<std::size_t>(y) * width_ + x]; }

 private:
  void draw(const ViewPoint& a, const ViewPoint& b, const ViewPoint& c);

  int32_t width_, height_;
  std::vector<float> depth_;
};

}  // namespace quorel
