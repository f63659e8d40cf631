#pragma once
// The visual hull seen through the printed page: the cube over the page
// (cube_geometry.h) as side^3 voxels, carved by the page masks of the binned
// frames (page_mask.h). A pixel that shows the page proves its ray from the
// camera down to the page empty, so every voxel whose centre a frame sees at
// such a pixel is carved. What no frame carves is the hull: it holds the
// object, and no more than its silhouettes allow (a concavity that no
// silhouette shows stays filled).
//
// One frame may err where the object happens to look like the page behind
// it; a voxel is carved once kCarvingVotes frames see the page through it,
// and with dozens of frames round the object empty space gets far more.
//
// Voxel (i, j, k) has its centre at volume coordinates ((i, j, k) + 0.5) /
// side. The carving runs on the CPU, on up to kMostCarvingThreads threads.
//
// Carving splits into steps: carve() with the frames in parts, one call
// after another, makes the same hull as one call with them all, so a caller
// may carve a few frames at a time between other work.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quorel/tree.h"
#include "scan/store/cube_geometry.h"
#include "scan/store/stream_checks.h"

namespace quorel {

inline constexpr int32_t kHullSide = 128;
inline constexpr uint8_t kCarvingVotes = 2;
inline constexpr int kMostCarvingThreads = 8;
inline constexpr double kOverPageShare = 0.5;
// Frames whose masks are made and used together: enough to keep the threads
// busy, few enough that a long stream's masks never fill the memory.
inline constexpr std::size_t kFramesPerBatch = 32;

class CarvedHull {
 public:
  // Nothing carved yet: every voxel solid.
  CarvedHull(const CubePlacement& cube, int32_t side = kHullSide);

  // Carves with the frames of `indices`: each a stored frame message whose
  // "data" fits `shape` (checked on arrival) and whose "detection" holds a
  // finite pose; others are passed over. Adds to what earlier calls carved.
  void carve(const std::vector<pnt>& frames, const std::vector<int32_t>& indices, const StreamShape& shape);

  bool solid(int32_t i, int32_t j, int32_t k) const { return votes_[index(i, j, k)] < kCarvingVotes; }
  // Solid, and seen against the page by at least kOverPageShare of the
  // frames: space high over the page that the frames see against the table
  // or the room stays solid, as nothing carves it, but is no object.
  bool seenOverPage(int32_t i, int32_t j, int32_t k) const {
    const std::size_t at = index(i, j, k);
    return votes_[at] < kCarvingVotes && overPage_[at] >= kOverPageShare * static_cast<double>(views_);
  }
  int32_t side() const { return side_; }
  const CubePlacement& cube() const { return cube_; }
  // The share of the voxels still solid, 0 .. 1.
  double solidShare() const;
  // The lowest of the carving cameras' elevations above the page, seen
  // from the cube's centre, radians (pi / 2 before any). Only where the
  // surface's normal is within pi / 2 minus this of level can a camera see
  // it edge-on, on a silhouette: elsewhere the hull stands loose over the
  // object (over a sphere's top, under its middle).
  double lowestElevation() const { return lowestElevation_; }

 private:
  std::size_t index(int32_t i, int32_t j, int32_t k) const {
    return (static_cast<std::size_t>(k) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(j)) *
               static_cast<std::size_t>(side_) +
           static_cast<std::size_t>(i);
  }

  CubePlacement cube_;
  int32_t side_;
  std::vector<uint8_t> votes_;  // frames that saw the page through each voxel, up to kCarvingVotes
  std::vector<uint16_t> overPage_;     // frames that saw each voxel against the page
  int32_t views_ = 0;                  // frames carved with
  double lowestElevation_;
};

// The frames of `indices` (in bin order, round the object) in the order of
// their bit-reversed positions: 0, n/2, n/4, 3n/4, ... Any run of them sees
// the object from all round, so the first frames carve most of the empty
// space and the later ones project only what is left. carve() takes its
// frames in this order; a caller that carves in steps takes consecutive
// runs of it.
std::vector<int32_t> carvingOrder(const std::vector<int32_t>& indices);

// The frames of every angle bin, in bin order.
std::vector<int32_t> binnedFrames(const AngleBins& bins);

}  // namespace quorel
