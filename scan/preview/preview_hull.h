#pragma once
// The preview's coarse visual hull: the cube over the page (cube_geometry.h)
// as side^3 voxels, carved frame by frame as posed frames arrive. A voxel
// goes once kPreviewVotes frames have seen the page through its centre
// (page_sight.h): one frame may take the object for the page where they
// look alike, two seldom do at the same place. What stays holds the
// object, give or take the voxel its surface passes through.
//
// Each frame projects only the voxels still standing, within the box that
// holds them, so the work per frame shrinks as the hull does.
//
// Voxel (i, j, k) has its centre at volume coordinates ((i, j, k) + 0.5) /
// side; volume coordinates map to the page as cube_geometry.h says.

#include <cstdint>
#include <vector>

#include "scan/carve/voxel_grid.h"
#include "scan/frames/cube_geometry.h"
#include "scan/preview/preview_sight.h"

namespace quorel {

inline constexpr int32_t kPreviewSide = 64;
inline constexpr uint8_t kPreviewVotes = 2;
// Sectors of the camera's azimuth round the cube: a voxel seen against the
// page from few of them is still loose (the hull stands fat there).
inline constexpr int32_t kViewSectors = 16;

class PreviewHull {
 public:
  // Nothing carved yet: every voxel stands. `side` at least 1.
  explicit PreviewHull(const CubePlacement& cube, int32_t side = kPreviewSide);

  // Carves with one frame's sight; answers how many voxels went. A sight
  // whose pose cannot be placed (a singular matrix) carves nothing.
  int32_t carve(const PreviewSight& sight);

  bool occupied(int32_t i, int32_t j, int32_t k) const { return votes_.at(i, j, k) < kPreviewVotes; }
  // The azimuth sectors from which frames saw the voxel against the page
  // (0 .. kViewSectors); the frames that saw it beyond the page or not at
  // all (up to 65535).
  int32_t sectorsSeen(int32_t i, int32_t j, int32_t k) const;
  int32_t framesBeyondPage(int32_t i, int32_t j, int32_t k) const { return beyondPage_[votes_.index(i, j, k)]; }
  int32_t side() const { return side_; }
  const CubePlacement& cube() const { return cube_; }
  int64_t occupiedCount() const { return occupied_; }
  // The volume of the voxels standing, cubic board cells.
  double occupiedVolume() const;
  // The box of volume coordinates that holds every voxel standing (the
  // whole cube at first; empty, lo > hi, when none stands).
  VolumeBox standingBox() const;
  // Frames carved with.
  int32_t frames() const { return frames_; }
  // Changes whenever the hull does, and no two hulls share one: a drawing
  // of the hull is made again when it differs.
  uint64_t version() const { return version_; }

 private:
  CubePlacement cube_;
  int32_t side_;
  Grid<uint8_t> votes_;  // frames that saw the page through each voxel, up to kPreviewVotes
  std::vector<uint16_t> sectors_;  // a bit per azimuth sector that saw the voxel against the page
  std::vector<uint16_t> beyondPage_;  // frames that saw the voxel beyond the page or not at all
  int64_t occupied_;
  int32_t lo_[3], hi_[3];  // voxels standing lie within lo .. hi inclusive
  int32_t frames_ = 0;
  uint64_t version_;
};

}  // namespace quorel
