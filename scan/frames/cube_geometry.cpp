/*
 * Places the cube on the board, checks that a pose and a placement hold usable numbers, builds the
 * volume-to-pixel matrix and turns a camera's model-view into its horizontal angle and bin.
 * FrameIntake::addFrame chains these steps: poseIsFinite and valid gate cubeFrameMatrix, cameraBin
 * inverts its model-view, and AngleBins files the frame's index under its bin.
 */
#include "scan/frames/cube_geometry.h"

#include <cassert>
#include <cmath>

#include "quorel/numbers.h"

namespace quorel {

namespace {
constexpr double kTwoPi = 2 * kPi;
}  // namespace

CubePlacement CubePlacement::onBoard(const BoardSize& board, float size) {
  CubePlacement cube;
  cube.sizeX = cube.sizeY = cube.sizeZ = size;
  cube.offsetX = static_cast<float>(board.centreX());
  cube.offsetY = static_cast<float>(board.centreY());
  cube.board = board;
  return cube;
}

bool CubePlacement::valid() const {
  for (const float size : {sizeX, sizeY, sizeZ})
    if (!(std::isfinite(size) && size > 0)) return false;
  return std::isfinite(offsetX) && std::isfinite(offsetY);
}

bool poseIsFinite(const CameraPose& p) {
  for (const float value :  // in floats, as the pose matrices take them
       {p.angle, p.alpha, p.beta, p.gamma, p.scaleX, p.scaleY, p.translateX, p.translateY, p.translateZ, p.centerFact,
        p.centerX, p.centerY})
    if (!std::isfinite(value)) return false;
  // A lens beyond these bounds is no lens: its coefficient or centre would
  // overflow the edge image's arithmetic (a volume flat and empty).
  return std::fabs(p.centerFact - 0.5) <= kMostLensFactorOffset && std::fabs(p.centerX) <= kMostLensCentre &&
         std::fabs(p.centerY) <= kMostLensCentre;
}

PoseMatrix cubeFrameMatrix(int32_t width, int32_t height, const CameraPose& pose, const CubePlacement& cube) {
  PoseMatrix m = PoseMatrix::forFrame(width, height, pose);
  // With size 6.5 and offset 5.5, u from 0 to 1 lands from 2.25 to 8.75 along x.
  m.translate(cube.sizeX * -0.5f + cube.offsetX, cube.sizeY * -0.5f + cube.offsetY, 0);
  m.scale(cube.sizeX, cube.sizeY, cube.sizeZ);
  return m;
}

// The angle is measured from +v towards +u: a camera at (0.5, 1.5) gives 0, and one at (1.5, 0.5)
// gives pi/2.
float cameraAngleOf(double cx, double cy) { return static_cast<float>(std::atan2(cx - 0.5, cy - 0.5)); }

int32_t angleBinOf(double cx, double cy) {
  assert(std::isfinite(cx) && std::isfinite(cy));
  const double a = cameraAngleOf(cx, cy);  // in [-pi, pi] after rounding to float
  // The sum is positive, so the cast truncates like floor: a = 0 gives 256 and bin 0, a = pi/2
  // gives 320 and bin 64, and both -pi and pi land in bin 128.
  const auto turns = static_cast<int32_t>((a + kTwoPi) / kTwoPi * kAngleBinCount);
  return turns % kAngleBinCount;
}

std::optional<CameraBin> cameraBin(const Matrix4& modelView) {
  Matrix4 inverse;
  if (!invertMatrix(modelView, inverse)) return std::nullopt;
  // The inverse maps the eye's origin back to volume coordinates, which gives the camera's
  // position; only its x and y decide the bin.
  const Vector4 c = transform(inverse, {0, 0, 0, 1});
  if (!std::isfinite(c[0]) || !std::isfinite(c[1])) return std::nullopt;
  return CameraBin{cameraAngleOf(c[0], c[1]), angleBinOf(c[0], c[1])};
}

bool AngleBins::add(int32_t bin, int32_t frame) {
  assert(bin >= 0 && bin < kAngleBinCount);
  std::vector<int32_t>& frames = bins_[static_cast<std::size_t>(bin)];
  // A full bin refuses the frame, and addFrame then does not store it.
  if (frames.size() >= kCapacity) return false;
  frames.push_back(frame);
  return true;
}

const std::vector<int32_t>& AngleBins::operator[](int32_t bin) const {
  assert(bin >= 0 && bin < kAngleBinCount);
  return bins_[static_cast<std::size_t>(bin)];
}

void AngleBins::clear() {
  for (auto& frames : bins_) frames.clear();
}

int32_t AngleBins::usedBins() const {
  int32_t used = 0;
  for (const auto& frames : bins_) used += frames.empty() ? 0 : 1;
  return used;
}

}  // namespace quorel
