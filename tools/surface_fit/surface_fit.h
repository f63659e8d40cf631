#pragma once
// How well a made mesh fits the synthetic object it was scanned from, in
// voxels (cube size / 256): how far the mesh lies from the true surface,
// and how much of the true surface it covers.

#include <Imath/ImathVec.h>

#include <cstddef>

#include "quorel/tree.h"
#include "tools/synth/synth_object.h"

namespace quorel {

struct SurfaceFit {
  // Voxels: the distance from the true surface below which half (nine
  // tenths) of the mesh's area lies, sampled over every triangle's area.
  double median = 0;
  double p90 = 0;
  double coverage = 0;  // 0..1: share of the true surface (object_truth.h) with a triangle within the tolerance
  std::size_t triangles = 0;
};

// `mesh`: a mesh map ("vert" tFloat 3 x N, "verti" tInt 3 x T) in board
// cells measured from `origin`, the page point of the cube's corner (the
// made mesh's frame). `voxel`: the voxel's edge in cells; `tolerance`:
// voxels. A mesh without triangles fits nothing (all zero). Raises the
// tree's errors for a map without those arrays.
SurfaceFit fitMeshToObject(const pnt& mesh, const synth::ObjectShape& shape, const Imath::V3d& origin, double voxel,
                           double tolerance = 3);

}  // namespace quorel
