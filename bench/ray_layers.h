#pragma once
// How many layers of a mesh a ray from a centre crosses: none is a hole, two
// or more a second layer. For a star-shaped object (a sphere seen from its
// centre) every ray should cross the surface once. Triangles carry a source
// (0..7), so a layer can be told by where it came from.

#include <Imath/ImathVec.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quorel {

struct SourcedTriangle {
  std::array<Imath::V3d, 3> at;
  int32_t source = 0;  // 0..7
};

struct RayLayers {
  int32_t crossings = 0;   // triangles the ray passes through
  uint8_t sources = 0;     // bit s: a triangle of source s among them
  int32_t outermost = -1;  // the source of the farthest crossing from the centre (what a view from outside shows)
};

// The layers along each ray from `centre` towards `targets` (points round
// it, not at it). Brute force per ray over the triangles binned by
// direction: meant for a bench, not the product.
std::vector<RayLayers> layersAlongRays(const std::vector<SourcedTriangle>& triangles, const Imath::V3d& centre,
                                       const std::vector<Imath::V3d>& targets);

}  // namespace quorel
