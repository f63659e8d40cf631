#pragma once
// How well a triangle mesh fits a known sphere: the median distance of the
// triangles' corners from the sphere, and how much of the sphere's
// upper half (z above its centre) has the mesh within a tolerance.

#include <array>
#include <vector>

namespace quorel {

struct SphereFit {
  double medianDistance = 0;  // same units as the mesh
  double upperCoverage = 0;   // 0 .. 1
};

// `vertices`: x, y, z per vertex; `triangles`: three vertex indices each.
// Coverage is measured at `samples` points spread evenly over the upper
// half: a point is covered when a triangle lies within `tolerance` of it.
SphereFit fitToSphere(const std::vector<float>& vertices, const std::vector<int>& triangles,
                      const std::array<double, 3>& centre, double radius, double tolerance, int samples = 2000);

}  // namespace quorel
