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
// it. How a frame tells the page and how its sights add up is the hull's
// evidence: by the page's grey, a voxel is carved once kCarvingVotes frames
// see the page through it (and with dozens of frames round the object empty
// space gets far more); by the page's pattern, the sights are weighed under
// the sensor model of carving_evidence.h, for and against.
//
// Voxel (i, j, k) has its centre at volume coordinates ((i, j, k) + 0.5) /
// side. The carving runs on the CPU, on up to kMostCarvingThreads threads.
//
// Carving splits into steps: carve() with the frames in parts, one call
// after another, makes the same hull as one call with them all, so a caller
// may carve a few frames at a time between other work.
//
// A voxel is whole or carved, so the hull's surface lies on the voxels'
// faces: up to a voxel beyond a flat face that only the few frames looking
// along it carve. refine() then carves points within the hull's edge
// voxels (solid, beside carved space) by the same masks, a kRefiningSide^3
// lattice in each, and solidPart() gives the share of a voxel still solid,
// so that a surface drawn through it stands within the voxel. The masks are
// kept for it (a bit per pixel of the cube's outline).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "detect/board_size.h"
#include "geometry/lens_model.h"
#include "geometry/pose_matrix.h"
#include "quorel/tree.h"
#include "scan/carve/carving_evidence.h"
#include "scan/carve/page_mask.h"
#include "scan/carve/voxel_grid.h"
#include "scan/frames/cube_geometry.h"
#include "scan/frames/stored_frame.h"
#include "scan/frames/stream_checks.h"

namespace quorel {

inline constexpr int32_t kHullSide = 128;
inline constexpr uint8_t kCarvingVotes = 2;
inline constexpr int kMostCarvingThreads = 8;
inline constexpr double kOverPageShare = 0.5;
// Frames whose masks are made and used together: enough to keep the threads
// busy, few enough that a long stream's masks never fill the memory.
inline constexpr std::size_t kFramesPerBatch = 32;
// Points carved along each axis of an edge voxel by refine().
inline constexpr int32_t kRefiningSide = 3;
// The least width of carved space beside which refine() carves.
inline constexpr int32_t kLeastOpening = 3;
// The frames that must see the page through a point of an edge voxel to
// carve it. A flat face is seen edge-on by a frame or two of a hundred, so
// with at least kDenseFrames carved with one frame carves a point: its
// neighbour is proven empty already, so an error moves the surface within
// that voxel, no farther. With fewer frames such errors stand out, and
// kCarvingVotes frames carve a point as they carve a voxel.
inline constexpr std::size_t kDenseFrames = 64;
inline constexpr uint8_t kDensePointVotes = 1;
// A silhouette's frame looks along the surface within this many degrees, and
// sees the page this many hull voxels beyond it.
inline constexpr double kTangentDegrees = 10;
inline constexpr double kProofOffset = 1.5;

// Where one carving frame saw the page, kept for the refinement.
struct PageSight {
  PoseMatrix volumeMatrix;  // volume coordinates to lens-corrected pixels
  Imath::V3d camera;        // the camera's centre, volume coordinates
  LensModel lens;
  PixelRect outline;        // the pixels kept, within the frame
  std::vector<bool> page;   // row-major over the outline: the pixel shows the page
};

// How a frame tells the page: by its grey (page_mask.h; the printed page's
// board alone) or by its pattern (page_pattern.h; any board).
enum class PageEvidence { Grey, Pattern };

class CarvedHull {
 public:
  // Nothing carved yet: every voxel solid. `board` is the printed board.
  CarvedHull(const CubePlacement& cube, int32_t side = kHullSide, PageEvidence evidence = PageEvidence::Grey,
             const BoardSize& board = {});

  // Carves with the frames of `indices`: each a stored frame message whose
  // "data" fits `shape` (checked on arrival) and whose "detection" holds a
  // finite pose; others are passed over. Adds to what earlier calls carved.
  // Carving after refine() undoes the refinement, which starts again.
  void carve(const std::vector<StoredFrame>& frames, const std::vector<int32_t>& indices, const StreamShape& shape);
  // Carves the points within the edge voxels (solid, beside carved space
  // kLeastOpening voxels wide, of the hull as carved so far) with the next
  // `frames` of the frames carved with; answers true while some remain.
  // Refining in parts gives what one call gives.
  bool refine(std::size_t frames = SIZE_MAX);

  bool solid(int32_t i, int32_t j, int32_t k) const { return !carved(index(i, j, k)); }
  // Solid, and seen against the page by at least kOverPageShare of the
  // frames: space high over the page that the frames see against the table
  // or the room stays solid, as nothing carves it, but is no object.
  bool seenOverPage(int32_t i, int32_t j, int32_t k) const {
    const std::size_t at = index(i, j, k);
    return !carved(at) && overPage_[at] >= kOverPageShare * static_cast<double>(views_);
  }
  // The share of the voxel's points still solid, 0 .. 1: solid() as 1 or 0
  // until refined, and only an edge voxel refines below 1.
  float solidPart(int32_t i, int32_t j, int32_t k) const {
    const std::size_t at = index(i, j, k);
    if (carved(at)) return 0.0f;
    return solidPoints_.empty() ? 1.0f : static_cast<float>(solidPoints_[at]) / kRefiningPoints;
  }
  // The voxel's log-odds of being empty, the rule's units (carving_evidence.h):
  // below 0 its sights speak for something standing there, about 0 they
  // hardly saw it.
  int16_t emptyOdds(int32_t i, int32_t j, int32_t k) const { return score_[index(i, j, k)]; }
  int32_t side() const { return side_; }
  const CubePlacement& cube() const { return cube_; }
  PageEvidence evidence() const { return evidence_; }
  // The share of the voxels still solid, 0 .. 1.
  double solidShare() const;
  // The lowest of the carving cameras' elevations above the page, seen
  // from the cube's centre, radians (pi / 2 before any). Only where the
  // surface's normal is within pi / 2 minus this of level can a camera see
  // it edge-on, on a silhouette: elsewhere the hull stands loose over the
  // object.
  double lowestElevation() const { return lowestElevation_; }
  // A frame that looks along the surface at `point` (volume coordinates,
  // 0 .. 1 across the cube), within kTangentDegrees of its plane, sees the
  // page's pattern just outside it, kProofOffset hull voxels along
  // `outward` (a unit vector): a silhouette holds the surface there.
  bool silhouetteAt(const Imath::V3d& point, const Imath::V3d& outward) const;

 private:
  static constexpr int32_t kRefiningPoints = kRefiningSide * kRefiningSide * kRefiningSide;

  bool carved(std::size_t at) const { return score_[at] >= rule_.threshold; }
  void keepSights(const std::vector<std::optional<PageSight>>& sights);
  Grid<uint8_t> openSpace() const;
  uint8_t pointVotes() const { return sights_.size() >= kDenseFrames ? kDensePointVotes : kCarvingVotes; }
  void startRefining();
  std::size_t index(int32_t i, int32_t j, int32_t k) const {
    return (static_cast<std::size_t>(k) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(j)) *
               static_cast<std::size_t>(side_) +
           static_cast<std::size_t>(i);
  }

  CubePlacement cube_;
  int32_t side_;
  PageEvidence evidence_;
  BoardSize board_;
  CarvingRule rule_;
  int16_t settled_;  // a voxel's score from which no sight changes it
  std::vector<int16_t> score_;  // each voxel's evidence that it is empty (the rule's units)
  std::vector<uint16_t> overPage_;     // frames that saw each voxel against the page
  int32_t views_ = 0;                  // frames carved with
  double lowestElevation_;
  std::vector<PageSight> sights_;       // of the frames carved with, for the refinement
  std::size_t refinedUpTo_ = 0;         // sights refined with
  std::vector<std::size_t> edge_;       // the edge voxels refined, in index order
  std::vector<uint8_t> pointVotes_;     // kRefiningPoints per edge voxel, up to pointVotes()
  std::vector<uint8_t> solidPoints_;    // solid points per voxel once refining (none before)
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
