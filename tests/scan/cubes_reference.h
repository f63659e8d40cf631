#pragma once
// A plain marching cubes to check the step's against: one cube at a time,
// with the per-cell weld cache the step first had. Same numbering, tables,
// interpolation and order: slice pairs in turn, each pair's triangles from
// its last cube back to its first, vertices numbered as first welded,
// collapsed triangles dropped.

#include <cstdint>

#include "tests/scan/mesh_checks.h"
#include "tools/surface_volumes/surface_volumes.h"

namespace quorel {

// The untransformed mesh of `size` sampled by `sample`: samples at or below
// iso are inside; slice k lies at z = startImage + k + 1.
PlainMesh referenceCubes(VolumeSize size, const SampleFunction& sample, int32_t startImage, int32_t iso);

}  // namespace quorel
