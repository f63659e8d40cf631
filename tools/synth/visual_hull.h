#pragma once
// The true visual hull of a synthetic scan over its printed page, from the
// scene's truth alone (the cameras of scan_path.h and the object's ray hits),
// so that a carved hull can be judged against the best any carving by the
// page could reach.
//
// A box of side^3 voxels; voxel (i, j, k) has its centre at
// lo + ((i, j, k) + 0.5) / side * (hi - lo), board cells. A frame proves a
// voxel empty when the voxel's centre lies inside the frame and the ray from
// the camera through it lands on the printed page (the board's squares and
// `marginCells` of paper round them) without meeting the object first. A
// frame sees a voxel over the page when that ray lands on the printed page,
// the object or not.

#include <Imath/ImathVec.h>

#include <cstdint>
#include <vector>

#include "tools/synth/synth_scan.h"

namespace quorel {

namespace synth {

struct VoxelBox {
  V3d lo, hi;  // board cells
  int side = 0;
};

struct TrueVisualHull {
  int side = 0, frames = 0;
  std::vector<uint8_t> provenEmpty;  // side^3, (k side + j) side + i: some frame proves it empty
  std::vector<uint16_t> overPage;    // frames that see the voxel over the page

  std::size_t index(int i, int j, int k) const {
    return (static_cast<std::size_t>(k) * static_cast<std::size_t>(side) + static_cast<std::size_t>(j)) *
               static_cast<std::size_t>(side) +
           static_cast<std::size_t>(i);
  }
  // Not proven empty, and seen over the page by at least `share` of the
  // frames (space that no frame sees over the page is not judged).
  bool inside(int i, int j, int k, double share) const {
    const std::size_t at = index(i, j, k);
    return provenEmpty[at] == 0 && overPage[at] >= share * frames;
  }
};

// The true visual hull of the frames 0 .. frames - 1 of a valid `job`;
// `box.side` positive. Runs on the machine's threads.
TrueVisualHull trueVisualHull(const SynthScan& job, const VoxelBox& box, double marginCells);

}  // namespace synth

}  // namespace quorel
