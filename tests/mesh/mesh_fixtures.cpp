/*
 * Builds the icosphere fixture. An icosahedron's 12 vertices and 20 faces are pushed onto the unit
 * sphere, then each level splits every triangle into four, sharing one new vertex per edge; level
 * 1 gives 42 vertices and 80 triangles.
 */
#include "mesh_fixtures.h"

#include <algorithm>
#include <map>
#include <utility>

namespace quorel {

pnt icosphere(int levels) {
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<float> v = {-1, t,  0,  1, t, 0,  -1, -t, 0,  1, -t, 0, 0,  -1, t,  0,  1, t,
                          0,  -1, -t, 0, 1, -t, t,  0,  -1, t, 0,  1, -t, 0,  -1, -t, 0, 1};
  std::vector<int32_t> f = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                            4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                            6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
  const auto project = [&](std::size_t i) {
    const float len = std::sqrt(v[3 * i] * v[3 * i] + v[3 * i + 1] * v[3 * i + 1] + v[3 * i + 2] * v[3 * i + 2]);
    for (int k = 0; k < 3; ++k) v[3 * i + k] /= len;
  };
  for (std::size_t i = 0; i < v.size() / 3; ++i) project(i);
  for (int level = 0; level < levels; ++level) {
    // Keyed on the sorted edge ends, so the two triangles sharing an edge get the same midpoint
    // index instead of two coincident vertices.
    std::map<std::pair<int32_t, int32_t>, int32_t> middle;
    const auto mid = [&](int32_t a, int32_t b) {
      const auto key = std::minmax(a, b);
      auto it = middle.find(key);
      if (it != middle.end()) return it->second;
      for (int k = 0; k < 3; ++k) v.push_back((v[3 * a + k] + v[3 * b + k]) * 0.5f);
      const auto id = static_cast<int32_t>(v.size() / 3 - 1);
      // The average of two unit vectors lies inside the sphere, so the midpoint is normalised like
      // the corners.
      project(static_cast<std::size_t>(id));
      middle[key] = id;
      return id;
    };
    std::vector<int32_t> next;
    for (std::size_t i = 0; i < f.size(); i += 3) {
      const int32_t a = f[i], b = f[i + 1], c = f[i + 2];
      const int32_t ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
      // Three corner triangles plus the middle one, each keeping the parent's winding.
      next.insert(next.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    f = std::move(next);
  }
  return makeMesh(v, f);
}

}  // namespace quorel
