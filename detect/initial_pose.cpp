/*
 * Estimates a first camera pose from one quadrilateral of grid corners. rotationFromQuad turns the
 * vanishing points of the quad's two pairs of opposite sides into gamma, beta and alpha. When one
 * or both points are unusable, it falls back to a single point or to one side's direction.
 * initialPose builds the projection and model-view for those angles at distance 100 and inverts
 * their product. It casts each image corner back onto the page plane z = 0, and axis-aligned model
 * sides then give the signed cell sizes.
 */
#include "detect/initial_pose.h"

#include <cmath>

namespace quorel {

using Imath::V2d;
using Imath::V3d;

namespace {

// A vanishing point farther out than this (normalised units) counts as "at
// infinity": its sides are parallel in the image.
constexpr double kFarVanishingPoint = 1e10;
// A horizon this close to horizontal (normalised units) gives gamma = 0.
constexpr double kLevelHorizon = 1e-5;

// Pixels to tangent units: both axes are divided by width, and y is first shifted by viewportY so
// the frame sits centred in a square of side width.
struct Normaliser {
  double width, viewportY, tanHalf;
  V2d operator()(double x, double y) const {
    return {(2 * x / width - 1) * tanHalf, (2 * (y - viewportY) / width - 1) * tanHalf};
  }
};

// Crossing of the line through a, b with the line through c, d (x and y only).
V2d crossing(const V3d& a, const V3d& b, const V3d& c, const V3d& d) {
  // Parallel lines make k2 - k1 zero, so the result is infinite or NaN, which usable then rejects.
  const double ax = b[0] - a[0], ay = b[1] - a[1], cx = d[0] - c[0], cy = d[1] - c[1];
  const double k1 = ax * cy, k2 = cx * ay;
  return {(a[0] * k2 + (c[1] - a[1]) * cx * ax - c[0] * k1) / (k2 - k1),
          (a[1] * k1 + (c[0] - a[0]) * cy * ay - c[1] * k2) / (k1 - k2)};
}

bool usable(const V2d& q) {
  return std::isfinite(q[0]) && std::isfinite(q[1]) && std::fabs(q[0]) < kFarVanishingPoint &&
         std::fabs(q[1]) < kFarVanishingPoint;
}

// Into [-pi/2, pi/2] by half turns.
double halfTurnRange(double a) {
  // One step each way suffices because every caller passes an atan2 result within -pi .. pi.
  if (a > kPi / 2) a -= kPi;
  if (a < -kPi / 2) a += kPi;
  return a;
}

struct Angles {
  double alpha = 0, beta = 0, gamma = 0;
};

Angles rotationFromQuad(const std::array<V3d, 4>& p, const Normaliser& n) {
  Angles r;
  const V2d v1 = crossing(p[0], p[1], p[2], p[3]);
  const V2d v2 = crossing(p[1], p[2], p[3], p[0]);
  const V2d q1 = n(v1[0], v1[1]), q2 = n(v2[0], v2[1]);
  const bool use1 = usable(q1), use2 = usable(q2);
  if (use1 && use2) {
    // Gamma is the tilt of the horizon through both vanishing points; beta and alpha then come
    // from V1 with that tilt turned out.
    if (std::fabs(q2[1] - q1[1]) >= kLevelHorizon) r.gamma = halfTurnRange(std::atan2(q1[1] - q2[1], q1[0] - q2[0]));
    const double c = static_cast<float>(std::cos(r.gamma)), s = static_cast<float>(std::sin(-r.gamma));
    const double x = q1[0] * c - q1[1] * s, y = q1[1] * c + q1[0] * s;
    r.beta = halfTurnRange(std::atan2(1, -y));
    r.alpha = std::atan2(x * std::sin(r.beta), 1);
  } else if (use1) {
    r.beta = halfTurnRange(std::atan2(1, -q1[1]));
    r.alpha = std::atan2(q1[0] * std::sin(r.beta), 1);
  } else if (use2) {
    r.beta = halfTurnRange(std::atan2(1, -q2[1]));
    r.alpha = std::atan2(1, -q2[0] * std::sin(r.beta));  // V2 belongs to the other family of sides
  } else {
    // With both pairs of sides parallel in the image, only the in-plane turn is known: side 0-1's
    // direction plus a quarter turn, wrapped into -pi .. pi.
    r.alpha = std::atan2(p[0][1] - p[1][1], p[0][0] - p[1][0]) + kPi / 2;
    if (r.alpha > kPi) r.alpha -= 2 * kPi;
    if (r.alpha < -kPi) r.alpha += 2 * kPi;
  }
  return r;
}

}  // namespace

CameraPose FirstPose::parameters(float fov, const V3d& modelPoint0) const {
  CameraPose p;
  p.angle = fov;
  p.alpha = alpha;
  p.beta = beta;
  p.gamma = gamma;
  p.scaleX = sx > 0 ? 1 : -1;
  p.scaleY = sy > 0 ? 1 : -1;
  p.translateX = boardPoints[0][0] - modelPoint0[0];
  p.translateY = boardPoints[0][1] - modelPoint0[1];
  p.translateZ = translateZ;
  return p;
}

std::optional<FirstPose> initialPose(int width, int height, float fov, const std::array<V3d, 4>& model,
                                     const std::array<V3d, 4>& image) {
  // Example: 640 x 480 gives viewportY = trunc(-80) = -80, so rows 0 .. 479 map to 80 .. 559 of a
  // 640-wide square.
  const double w = width, viewportY = std::trunc((width - height) * -0.5);
  const double tanHalf = static_cast<float>(std::tan(radians(fov) / 2));
  const Angles angles = rotationFromQuad(image, Normaliser{w, viewportY, tanHalf});

  Matrix4 projection = identityMatrix();
  perspectiveMulFixed(projection, fov);
  Matrix4 modelView = identityMatrix();
  translateMul(modelView, 0, 0, -100);
  rotateMulLocal(modelView, static_cast<float>(degrees(angles.gamma)), 0, 1);
  rotateMulLocal(modelView, static_cast<float>(degrees(angles.beta)), 1, 0);
  rotateMulLocal(modelView, static_cast<float>(degrees(angles.alpha)), 0, 1);
  Matrix4 inv;
  if (!invertMatrix(multiply(projection, modelView), inv)) return std::nullopt;

  // Each image point onto the page: the depth is chosen so that model z = 0.
  std::array<V3d, 4> onPage;
  for (int i = 0; i < 4; ++i) {
    const double nx = 2 * image[i][0] / w - 1, ny = 2 * (image[i][1] - viewportY) / w - 1;
    // nz solves row 2 of inv times (nx, ny, nz, 1) = 0, so the unprojected point has z = 0 before
    // the divide by h[3].
    const double nz = -(element(inv, 2, 0) * nx + element(inv, 2, 1) * ny + element(inv, 2, 3)) / element(inv, 2, 2);
    const Vector4 h = transform(inv, {nx, ny, nz, 1});
    onPage[i] = {h[0] / h[3], h[1] / h[3], h[2] / h[3]};
  }

  FirstPose pose;
  pose.alpha = angles.alpha;
  pose.beta = angles.beta;
  pose.gamma = angles.gamma;
  for (int i = 0; i < 3; ++i) {  // sides (0,1), (1,2), (2,3); a later side wins
    const int j = i + 1;
    const double dx = model[j][0] - model[i][0], dy = model[j][1] - model[i][1];
    // A side along model x gives page units per cell; e.g. dx = 2 over a page span of 10 gives sx
    // = 5, and a negative span gives a mirrored sign.
    if (std::fabs(dx) > 0.5 && std::fabs(dy) < 0.5) pose.sx = (onPage[j][0] - onPage[i][0]) / dx;
    if (std::fabs(dx) < 0.5 && std::fabs(dy) > 0.5) pose.sy = (onPage[j][1] - onPage[i][1]) / dy;
  }
  // A quad with no side along a model axis leaves sx or sy at 0, which ends the estimate here.
  if (!std::isfinite(pose.sx) || !std::isfinite(pose.sy) || pose.sx == 0 || pose.sy == 0) return std::nullopt;
  for (int i = 0; i < 4; ++i) pose.boardPoints[i] = {onPage[i][0] / pose.sx, onPage[i][1] / pose.sy, onPage[i][2]};
  pose.translateZ = -100 / std::fabs(pose.sx);
  for (const V3d& b : pose.boardPoints)
    if (!std::isfinite(b[0]) || !std::isfinite(b[1])) return std::nullopt;
  return pose;
}

}  // namespace quorel
