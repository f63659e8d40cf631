/*
 * Renders grey frames of the printed board page as a posed camera sees them, and gives the true
 * corner pixels and camera position for comparison with a detection. The constructor turns the
 * pose into the page plane in camera space. Then sample casts one ray through a raw pixel, testing
 * the optional sphere before the plane. pixel averages 4 x 4 samples, and frame adds the lighting
 * gradient, blur and noise before packing luma + 32768. cornerPixel runs the same projection and
 * lens backwards, and measureCorners and the azimuth functions score a detection against it.
 */
#include "tools/board_scene/board_scene.h"

#include <utility>
#include <vector>

namespace {

using Vec = std::array<double, 3>;

Vec rotateZ(const Vec& v, double a) {
  return {std::cos(a) * v[0] - std::sin(a) * v[1], std::sin(a) * v[0] + std::cos(a) * v[1], v[2]};
}
Vec rotateX(const Vec& v, double a) {
  return {v[0], std::cos(a) * v[1] - std::sin(a) * v[2], std::sin(a) * v[1] + std::cos(a) * v[2]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec scaled(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec plus(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// Page bounds in cell units around the board. Squares run over u in [-1, 12) and v in [-1, 7): 13
// x 8 squares, whose inner corners form the 12 x 7 grid.
constexpr double kPaperLeft = -1.83, kPaperRight = 12.83, kPaperTop = -2.67, kPaperBottom = 8.67;
constexpr double kBlack = 30, kWhite = 220, kPaper = 225, kTable = 90;

}  // namespace

BoardScene::BoardScene(const SceneView& view) : view_(view) {
  const PoseParameters& p = view.pose;
  // angle is the full field of view in degrees; for 60 degrees, tanHalf_ = tan(30 degrees), about
  // 0.577.
  tanHalf_ = std::tan(p.angle / 2.0 * 3.141592653589793 / 180);
  // Both image axes are normalised by the width, as a square viewport centred vertically. For 640
  // x 480 this is -80, so row 240 maps to (240 + 80) / 640 = 0.5, the centre.
  viewportY_ = std::trunc((view.width - view.height) * -0.5);
  auto toCamera = [&](const Vec& v) { return rotateZ(rotateX(rotateZ(v, p.alpha), p.beta), p.gamma); };
  axisU_ = toCamera({p.scaleX, 0, 0});
  axisV_ = toCamera({0, p.scaleY, 0});
  // The axes carry the scales, so normal_ has length scaleX * scaleY and is not unit length; later
  // steps divide by squared lengths to undo this.
  origin_ = plus(Vec{0, 0, p.translateZ}, toCamera({p.scaleX * p.translateX, p.scaleY * p.translateY, 0}));
  normal_ = cross(axisU_, axisV_);
}

BoardScene::Vec BoardScene::ray(double x, double y) const {
  // The lens model maps the raw pixel to the pinhole pixel.
  const double cx = view_.width * 0.5, cy = view_.height * 0.5, k = view_.lensK;
  const double dx = x - cx, dy = y - cy;
  // The radial factor grows from 1 - k at the centre to 1 at half the width. For example, with k =
  // 0.1, a pixel 320 px from the centre of a 640-wide frame stays where it is.
  const double f = (1 - k) + k * std::hypot(dx, dy) * 2 / view_.width;
  const double px = cx + dx * f, py = cy + dy * f;
  // The camera looks along -z.
  return {(2 * px / view_.width - 1) * tanHalf_, (2 * (py - viewportY_) / view_.width - 1) * tanHalf_, -1};
}

double BoardScene::sample(double x, double y) const {
  const Vec d = ray(x, y);
  if (view_.sphereRadius > 0) {
    // Sphere resting on the page centre, on the camera's side of the page.
    const double side = dot(normal_, origin_) < 0 ? 1 : -1;
    const Vec centre = plus(plus(origin_, plus(scaled(axisU_, 5.5), scaled(axisV_, 3.0))),
                            scaled(normal_, side * view_.sphereRadius / std::sqrt(dot(normal_, normal_))));
    const double b = dot(d, centre), a = dot(d, d);
    // This solves |t d - centre|^2 = R^2 for t. The smaller root is the nearer hit. A tangent ray
    // (disc == 0) falls through to the page.
    const double disc = b * b - a * (dot(centre, centre) - view_.sphereRadius * view_.sphereRadius);
    if (disc > 0) {
      const double t = (b - std::sqrt(disc)) / a;
      const Vec hit = scaled(d, t);
      const Vec n = scaled(plus(hit, scaled(centre, -1)), 1 / view_.sphereRadius);
      const double stripes = std::sin(6 * n[0]) * std::sin(6 * n[1]) > 0 ? 40 : 0;
      // Grey levels range from 80 to 180: shaded by the unit normal's z, plus 40 on alternating
      // stripes.
      return 80 + 60 * std::fabs(n[2]) + stripes;
    }
  }
  const double denom = dot(normal_, d);
  if (denom == 0) return kTable;
  // This solves dot(normal, t d - origin) = 0. A ray parallel to the page, or a hit at or behind
  // the camera, shows the table.
  const double t = dot(normal_, origin_) / denom;
  if (t <= 0) return kTable;
  const Vec onPlane = plus(scaled(d, t), scaled(origin_, -1));
  // Dividing by the squared axis lengths turns the scaled axes back into cell units, which is
  // exact because the axes stay orthogonal.
  const double u = dot(onPlane, axisU_) / dot(axisU_, axisU_), v = dot(onPlane, axisV_) / dot(axisV_, axisV_);
  if (u < kPaperLeft || u > kPaperRight || v < kPaperTop || v > kPaperBottom) return kTable;
  if (!view_.board || u < -1 || u >= 12 || v < -1 || v >= 7) return kPaper;
  const long i = std::lround(std::floor(u)), j = std::lround(std::floor(v));
  // C++ gives -1 for a negative odd sum, so the test is != 0. For example, u = 0.5, v = -0.5 gives
  // i + j = -1, which is black.
  return ((i + j) % 2 != 0) ? kBlack : kWhite;
}

// Pixel (x, y) is centred on the coordinates (x, y).
float BoardScene::pixel(int x, int y) const {
  constexpr int kSub = 4;
  double sum = 0;
  for (int sy = 0; sy < kSub; ++sy)
    for (int sx = 0; sx < kSub; ++sx) sum += sample(x - 0.5 + (sx + 0.5) / kSub, y - 0.5 + (sy + 0.5) / kSub);
  return static_cast<float>(sum / (kSub * kSub));
}

namespace {

// One 1-2-1 pass along rows and columns; borders keep their values.
void smooth(std::vector<float>& g, int w, int h) {
  // Each pass reads from a copy, so every output uses unsmoothed neighbours.
  std::vector<float> t = g;
  for (int y = 0; y < h; ++y)
    for (int x = 1; x + 1 < w; ++x) t[y * w + x] = (g[y * w + x - 1] + 2 * g[y * w + x] + g[y * w + x + 1]) / 4;
  g = t;
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 0; x < w; ++x) g[y * w + x] = (t[(y - 1) * w + x] + 2 * t[y * w + x] + t[(y + 1) * w + x]) / 4;
}

}  // namespace

cArray BoardScene::frame() const {
  const int w = view_.width, h = view_.height;
  std::vector<float> grey(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A gradient of 0.4 scales the left edge by 0.8 and approaches 1.2 toward the right.
      const float light = 1 + view_.lightGradient * (static_cast<float>(x) / static_cast<float>(w) - 0.5f);
      grey[static_cast<std::size_t>(y) * w + x] = pixel(x, y) * light;
    }
  for (int pass = 0; pass < view_.blurPasses; ++pass) smooth(grey, w, h);
  cArray a(tUshort, w, h, 1);
  // The seed comes from the pose, so the same pose always gets the same noise.
  std::mt19937 rng(static_cast<uint32_t>(std::lround(view_.pose.alpha * 1000 + view_.pose.beta * 100)));
  std::normal_distribution<float> noise(0, view_.noise > 0 ? view_.noise : 1);
  uint16_t* out = a.as<uint16_t>();
  for (float v : grey) {
    if (view_.noise > 0) v += noise(rng);
    *out++ = static_cast<uint16_t>(32768 + std::lround(std::fmin(255, std::fmax(0, v))));
  }
  return a;
}

std::array<double, 2> BoardScene::cornerPixel(double x, double y) const {
  // Camera-space point, pinhole pixel, then the lens formula solved for the raw radius.
  const Vec p = plus(origin_, plus(scaled(axisU_, x), scaled(axisV_, y)));
  const double nx = p[0] / -p[2] / tanHalf_, ny = p[1] / -p[2] / tanHalf_;
  const double px = view_.width * (1 + nx) / 2, py = viewportY_ + view_.width * (1 + ny) / 2;
  const double cx = view_.width * 0.5, cy = view_.height * 0.5, k = view_.lensK, w = view_.width;
  const double rho = std::hypot(px - cx, py - cy);
  double raw = rho;
  // Since rho = R((1 - k) + 2kR/w), this solves the quadratic for the raw radius R. For example, k
  // = 0.1, w = 640, rho = 320 gives (-0.9 + 1.1) / 0.000625 = 320. A k of 0 keeps rho and avoids
  // the division.
  if (k != 0) raw = (-(1 - k) + std::sqrt((1 - k) * (1 - k) + 8 * k * rho / w)) / (4 * k / w);
  const double s = rho == 0 ? 1 : raw / rho;
  return {cx + (px - cx) * s, cy + (py - cy) * s};
}

std::array<double, 3> BoardScene::cameraOnPage() const {
  // Solve origin + u axisU + v axisV + z normal = 0 for the camera at the origin.
  const Vec minus = scaled(origin_, -1);
  const double n2 = dot(normal_, normal_);
  // Removing the normal component of the camera offset leaves its foot on the page; the third
  // value is the signed distance along the unit normal.
  const Vec inPlane = plus(minus, scaled(normal_, -dot(minus, normal_) / n2));
  return {dot(inPlane, axisU_) / dot(axisU_, axisU_), dot(inPlane, axisV_) / dot(axisV_, axisV_),
          dot(minus, normal_) / std::sqrt(n2)};
}

CornerAccuracy measureCorners(const cArray& resultOK, const BoardScene& scene) {
  const float* xy = resultOK.as<float>();
  CornerAccuracy best;
  best.rms = 1e9;
  // All four axis flips are tried, and the lowest RMS wins; on a tie, the first flip is kept. With
  // no corner present, the result stays at 0 corners with rms 1e9.
  for (int flip = 0; flip < 4; ++flip) {
    CornerAccuracy a;
    a.labels = {(flip & 1) != 0, (flip & 2) != 0};
    double sum = 0;
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 12; ++c) {
        const float x = xy[(r * 12 + c) * 2], y = xy[(r * 12 + c) * 2 + 1];
        if (x == -1000) continue;
        const auto truth = scene.cornerPixel(a.labels.flipColumns ? 11 - c : c, a.labels.flipRows ? 6 - r : r);
        const double d = std::hypot(x - truth[0], y - truth[1]);
        sum += d * d;
        a.worst = std::fmax(a.worst, d);
        ++a.corners;
      }
    a.rms = a.corners == 0 ? 1e9 : std::sqrt(sum / a.corners);
    if (a.rms < best.rms) best = a;
  }
  return best;
}

double detectedAzimuth(const pnt& detection, const Labelling& labels, int width, int height) {
  PoseParameters p;
  const std::pair<const char*, float*> fields[] = {
      {"angle", &p.angle},           {"alpha", &p.alpha},           {"beta", &p.beta},
      {"gamma", &p.gamma},           {"scaleX", &p.scaleX},         {"scaleY", &p.scaleY},
      {"translateX", &p.translateX}, {"translateY", &p.translateY}, {"translateZ", &p.translateZ}};
  for (const auto& [key, field] : fields) *field = detection.child(key).rFloat();
  Matrix4 inverse;
  // A singular model-view matrix gives NaN.
  if (!invertMatrix(PoseMatrix::forFrame(width, height, p).modelView(), inverse)) return NAN;
  const Vector4 camera = transform(inverse, {0, 0, 0, 1});
  // The camera is found by mapping the eye origin back to page space and dividing by w. Its offset
  // from the board centre (5.5, 3) is then negated per flipped axis, so the angle is in page axes.
  double dx = camera[0] / camera[3] - 5.5, dy = camera[1] / camera[3] - 3.0;
  if (labels.flipColumns) dx = -dx;
  if (labels.flipRows) dy = -dy;
  return std::atan2(dy, dx) * kDegreesPerRadian;
}

double trueAzimuth(const BoardScene& scene) {
  const auto c = scene.cameraOnPage();
  return std::atan2(c[1] - 3.0, c[0] - 5.5) * kDegreesPerRadian;
}
