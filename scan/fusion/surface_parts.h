#pragma once
// The connected parts of a triangle mesh: triangles that share a vertex
// (by index) belong to one part.

#include <cstdint>
#include <vector>

namespace quorel {

// The part of each of `triangles` (three vertex indices each, every index
// below `vertices`): parts are numbered 0, 1, ... in the order of their
// first triangle.
std::vector<int32_t> surfaceParts(const std::vector<int32_t>& triangles, int32_t vertices);

}  // namespace quorel
