#pragma once
// Marching-cubes tables for this corner and edge numbering:
//   corners 0..3: (i, j), (i+1, j), (i+1, j+1), (i, j+1) of the previous
//   slice; corners 4..7: the same positions of the current slice;
//   edges 0..3 join corners 0-1, 1-2, 2-3, 3-0; edges 4..7 join 4-5, 5-6,
//   6-7, 7-4; edges 8..11 join 0-4, 1-5, 2-6, 3-7.
// Bit c of a cube index is set when corner c lies at or below the iso level.

#include <array>
#include <cstdint>

namespace quorel {

// Corner pair of every edge, in the order above.
extern const std::array<std::array<int8_t, 2>, 12> kCubeEdgeCorners;
// Corner offsets (dx, dy, dz) with dz = 0 for the previous slice.
extern const std::array<std::array<int8_t, 3>, 8> kCubeCornerOffsets;
// For every cube index the edges whose corners differ in their bit.
extern const std::array<int32_t, 256> kCubeEdgeTable;
// For every cube index up to five triangles as edge triples, ended by -1
// (the classic published table).
extern const std::array<std::array<int16_t, 16>, 256> kCubeTriangleTable;

}  // namespace quorel
