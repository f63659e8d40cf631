/*
 * referenceCubes visits each pair of neighbouring slices and each cube in it. It sets one bit per
 * corner at or below iso, places a cut on all twelve edges by linear interpolation, and collects
 * the table's triangles for the pair. Welder then merges cuts shared by neighbouring cubes into
 * one vertex index. It keys them by integer x, y cell, the parity of integer z and which
 * coordinate is fractional, so two z layers of cache are enough.
 */
#include "tests/scan/cubes_reference.h"

#include <array>
#include <cmath>
#include <vector>

#include "scan/surface/marching_cubes_tables.h"

namespace quorel {

using Imath::V3f;

namespace {
// A slot remembers only the latest vertex placed at its cell and kind, and matches it by z and the
// fractional coordinate.
struct Welder {
  struct Slot {
    float z = 0.0f;
    float along = 0.0f;
    int32_t index = -1;
  };
  using Cell = std::array<Slot, 4>;  // z edge, x edge, y edge, sample point
  int32_t nx;
  std::array<std::vector<Cell>, 2> cells;  // by parity of the integer z
  PlainMesh mesh;

  int32_t weld(const V3f& v) {
    const auto zi = static_cast<int64_t>(v.z);
    Cell& cell = cells[static_cast<std::size_t>(zi & 1)][static_cast<std::size_t>(static_cast<int32_t>(v.y) * nx +
                                                                                    static_cast<int32_t>(v.x))];
    std::size_t slot = 3;
    float along = 0.0f;
    // The checks run in order. A fractional z marks a z edge, otherwise a fractional x or y marks
    // that edge, and an all-integer point lands on a sample (slot 3). For example, (3, 4.25, 7)
    // goes to slot 2 with along 4.25, in cell 4·nx + 3 of parity 1.
    if (v.z != std::trunc(v.z)) {
      slot = 0;
    } else if (v.x != std::trunc(v.x)) {
      slot = 1;
      along = v.x;
    } else if (v.y != std::trunc(v.y)) {
      slot = 2;
      along = v.y;
    }
    Slot& s = cell[slot];
    // An index is reused only on an exact float match. The new vertex otherwise replaces the
    // slot's old one.
    if (s.index >= 0 && s.z == v.z && s.along == along) return s.index;
    s = {v.z, along, static_cast<int32_t>(mesh.vertices.size())};
    mesh.vertices.push_back(v);
    return s.index;
  }
};
}  // namespace

PlainMesh referenceCubes(VolumeSize size, const SampleFunction& sample, int32_t startImage, int32_t iso) {
  Welder welder{size.nx, {}, {}};
  for (auto& c : welder.cells) c.assign(static_cast<std::size_t>(size.nx * size.ny), {});
  const auto isoF = static_cast<float>(iso);
  for (int32_t z = 1; z < size.nz; ++z) {
    // g is the world z of the pair's lower slice: with startImage 10 and z = 1, slice 0 lies at
    // 11, as the header's z = startImage + k + 1 gives.
    const auto g = static_cast<float>(int64_t{z} + startImage);
    std::vector<std::array<V3f, 3>> pair;
    for (int32_t j = 0; j + 1 < size.ny; ++j) {
      for (int32_t i = 0; i + 1 < size.nx; ++i) {
        int index = 0;
        float value[8];
        for (std::size_t c = 0; c < 8; ++c) {
          const auto& o = kCubeCornerOffsets[c];
          value[c] = static_cast<float>(sample(i + o[0], j + o[1], z - 1 + o[2]));
          if (value[c] <= isoF) index |= 1 << c;
        }
        V3f cut[12];
        for (std::size_t e = 0; e < 12; ++e) {
          auto a = static_cast<std::size_t>(kCubeEdgeCorners[e][0]);
          auto b = static_cast<std::size_t>(kCubeEdgeCorners[e][1]);
          const auto* oa = kCubeCornerOffsets[a].data();
          const auto* ob = kCubeCornerOffsets[b].data();
          // Each edge is run from its lower corner to its higher one. Both cubes sharing an edge
          // then compute the identical mu and cut, which weld's exact comparison needs.
          if (oa[0] + oa[1] + oa[2] > ob[0] + ob[1] + ob[2]) {
            std::swap(oa, ob);
            std::swap(a, b);
          }
          const float mu = (isoF - value[a]) / (value[b] - value[a]);
          cut[e] = {static_cast<float>(i + oa[0]) + mu * static_cast<float>(ob[0] - oa[0]),
                    static_cast<float>(j + oa[1]) + mu * static_cast<float>(ob[1] - oa[1]),
                    (g + static_cast<float>(oa[2])) + mu * static_cast<float>(ob[2] - oa[2])};
        }
        const auto& t = kCubeTriangleTable[static_cast<std::size_t>(index)];
        // A negative entry ends each table row.
        for (std::size_t k = 0; t[k] >= 0; k += 3) pair.push_back({cut[t[k]], cut[t[k + 1]], cut[t[k + 2]]});
      }
    }
    // Welding runs from the pair's last cube back to its first, and this order sets the vertex
    // numbering.
    for (auto t = pair.rbegin(); t != pair.rend(); ++t) {
      const Triangle w{welder.weld((*t)[0]), welder.weld((*t)[1]), welder.weld((*t)[2])};
      // Triangles whose corners weld to a repeated index have collapsed and are dropped.
      if (w[0] != w[1] && w[1] != w[2] && w[0] != w[2]) welder.mesh.triangles.push_back(w);
    }
  }
  return welder.mesh;
}

}  // namespace quorel
