#pragma once
// A triangle's area as evenly spread sample points, for measures taken over
// a mesh's area rather than at its corners.

#include <Imath/ImathVec.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace quorel {

using Triangle = std::array<Imath::V3d, 3>;

// Cuts the triangle into k x k equal parts with sides under `spacing` and
// calls visit(centre, area, weights) for each part's centre: `area` the
// part's (the triangle's units squared), `weights` the centre's barycentric
// weights of corners 1 and 2 (corner 0's is 1 - both).
template <typename Visit>
void triangleParts(const Triangle& t, double spacing, Visit visit) {
  const double longest = std::max({(t[1] - t[0]).length(), (t[2] - t[1]).length(), (t[0] - t[2]).length()});
  const int k = std::max(1, static_cast<int>(std::ceil(longest / spacing)));
  const double area = 0.5 * (t[1] - t[0]).cross(t[2] - t[0]).length() / (static_cast<double>(k) * k);
  const auto part = [&](double a, double b) {
    visit(t[0] + (t[1] - t[0]) * (a / k) + (t[2] - t[0]) * (b / k), area, Imath::V2d(a / k, b / k));
  };
  for (int i = 0; i < k; ++i)
    for (int j = 0; i + j < k; ++j) {
      part(i + 1.0 / 3, j + 1.0 / 3);
      if (i + j + 1 < k) part(i + 2.0 / 3, j + 2.0 / 3);
    }
}

}  // namespace quorel
