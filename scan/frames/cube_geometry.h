#pragma once
// Where the reconstruction cube stands and from which side a camera sees it.
//
// Volume coordinates (u, v, w) span the unit cube [0, 1]^3; the cube
// placement maps them to page coordinates (board cells, pose_matrix.h):
//   page = (offsetX - sizeX / 2 + sizeX u, offsetY - sizeY / 2 + sizeY v, sizeZ w)
// so the cube is centred on (offsetX, offsetY) and stands on the page.
//
// Angle bins: the horizontal direction from the cube's centre to the camera,
// a = atan2(c.x - 0.5, c.y - 0.5) for the camera position c in volume
// coordinates, split into 256 bins: bin = trunc((a + 2 pi) / 2 pi * 256) mod 256.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "detect/board_size.h"
#include "geometry/pose_matrix.h"

namespace quorel {

inline constexpr int32_t kAngleBinCount = 256;

struct CubePlacement {
  float sizeX = 6.5f, sizeY = 6.5f, sizeZ = 6.5f;  // edge lengths, board cells
  float offsetX = 5.5f, offsetY = 3.0f;            // centre on the page, board cells
  BoardSize board = {};  // the printed board the cube stands on; its centre is (offsetX, offsetY)
  // The placement of this size centred on the board's centre.
  static CubePlacement onBoard(const BoardSize& board, float size);
  // Every size positive and finite: only then do poses map into bins.
  bool valid() const;
};

// Bounds of a usable lens: the lens factor's distance from 0.5 (no
// distortion; the coefficient is (factor - 0.5) x -4) and the centre's
// distance from the frame's corner, pixels.
inline constexpr double kMostLensFactorOffset = 2.0;
inline constexpr double kMostLensCentre = 1e5;

// Every pose and lens field finite (as floats), the lens within the bounds
// above.
bool poseIsFinite(const CameraPose& pose);

// The pose model of a width x height frame followed by the cube placement:
// maps volume coordinates to window pixels (lens-corrected).
PoseMatrix cubeFrameMatrix(int32_t width, int32_t height, const CameraPose& pose, const CubePlacement& cube);

// The bin of the camera position (cx, cy) in volume coordinates; both finite.
int32_t angleBinOf(double cx, double cy);
// The angle a of that position, as the bin rule rounds it (float).
float cameraAngleOf(double cx, double cy);

struct CameraBin {
  float angle;  // radians, the a of the rule
  int32_t bin;  // 0 .. 255
};
// The bin of the camera whose model-view (page model and cube placement) is
// `modelView`; nothing when the matrix is singular or the position is not
// finite, so a bad pose never becomes an index.
std::optional<CameraBin> cameraBin(const Matrix4& modelView);

// The 256 angle bins of a stream: indices of stored frames, at most
// kCapacity per bin, in arrival order.
class AngleBins {
 public:
  static constexpr std::size_t kCapacity = 8;

  // Appends `frame` to `bin` (0 .. 255); false when the bin is full.
  bool add(int32_t bin, int32_t frame);
  // The frames of `bin` (0 .. 255).
  const std::vector<int32_t>& operator[](int32_t bin) const;
  void clear();
  // The number of bins that hold a frame.
  int32_t usedBins() const;

 private:
  std::array<std::vector<int32_t>, kAngleBinCount> bins_;
};

}  // namespace quorel
