#include "tools/synth/synth_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "quorel/error.h"
#include "tools/synth/camera_effects.h"
#include "tools/synth/printed_page.h"
#include "tools/synth/synth_random.h"

namespace quorel {

namespace synth {
namespace {

using Imath::V2d;
using Imath::V3d;

constexpr double kFullScale = 255.0;  // grey level of reflectance 1
constexpr double kRoomGrey = 0.20;    // what lies beyond the table's horizon
constexpr double kAmbient = 0.35;     // object light that does not depend on the normal
constexpr double kHighlightSharpness = 40.0;  // power of the facing cosine: a highlight some 15 degrees wide
// Camera look: luma = kBlackLevel + exposure * kCameraGain * (full-range
// luma). Ink (reflectance 0.06) comes out at about 60 and paper (0.90) at
// about 218, as a webcam shows a printed page under room light: stray light
// and the sensor's black level lift the ink, auto exposure keeps the paper
// below white.
constexpr double kBlackLevel = 49.0;
constexpr double kCameraGain = 188.0 / 255.0;
constexpr double kLimitedLumaLow = 16, kLimitedLumaHigh = 235, kLimitedChromaHigh = 240;
// Brightness lost in the frame corners (light falls off towards the edge of the lens).
constexpr double kFalloff = 0.2;
constexpr int kMaxThreads = 8;        // rendering threads, the calling one included
// The lamp: turned this far round the page centre from the camera, this high.
constexpr double kLampTurnDegrees = 60.0, kLampElevationDegrees = 55.0;
constexpr double kShadowRayLift = 1e-6;  // the shadow ray starts just above the page

struct RgbPlanes {
  int width, height;
  std::vector<float> channel[3];
};

bool inRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

// Brightness at pixel (x, y): the room light's ramp, mostly along the
// frame's width, a little along its height; in the camera look times the
// lens falloff, quadratic in the distance from the frame centre.
double lightingAt(const RenderSettings& settings, int x, int y, int width, int height) {
  const double u = (x + 0.5) / width - 0.5, v = (y + 0.5) / height - 0.5;
  const double ramp = 1.0 + settings.gradient * (0.8 * u + 0.6 * v);
  if (settings.look == Look::Ideal) return ramp;
  const double dx = u * width, dy = v * height, halfDiagonalSquared = 0.25 * (1.0 * width * width + 1.0 * height * height);
  return ramp * (1.0 - kFalloff * (dx * dx + dy * dy) / halfDiagonalSquared);
}

// Rows are shared out among threads; every pixel depends on its position
// only, so the result does not depend on the thread count.
RgbPlanes renderPlanes(const SynthCamera& camera, const ObjectShape& shape, const RenderSettings& settings) {
  const int w = camera.width(), h = camera.height(), n = settings.supersample;
  RgbPlanes planes{w, h, {}};
  for (auto& c : planes.channel) c.assign(static_cast<size_t>(w) * h, 0.0f);
  const double step = 1.0 / n, weight = kFullScale / (n * n);
  std::atomic<int> nextRow{0};
  const auto renderRows = [&] {
    for (int y = nextRow++; y < h; y = nextRow++) {
      for (int x = 0; x < w; ++x) {
        V3d sum(0.0);
        for (int sy = 0; sy < n; ++sy)
          for (int sx = 0; sx < n; ++sx)
            sum += traceRay(camera, shape, V2d(x - 0.5 + (sx + 0.5) * step, y - 0.5 + (sy + 0.5) * step),
                            settings.board, settings.shadow);
        const V3d value = sum * (weight * lightingAt(settings, x, y, w, h));
        const size_t i = static_cast<size_t>(y) * w + x;
        for (int c = 0; c < 3; ++c) planes.channel[c][i] = static_cast<float>(value[c]);
      }
    }
  };
  const int helpers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads) - 1;
  std::vector<std::jthread> threads;
  for (int t = 0; t < helpers; ++t) threads.emplace_back(renderRows);
  renderRows();
  return planes;
}

uint8_t toByte(double v, double lo = 0.0, double hi = 255.0) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, lo, hi)));
}

}  // namespace

void validateSettings(const RenderSettings& s) {
  if (s.supersample < 1 || s.supersample > 16) raiseError("synth: supersample %d is not in 1..16", s.supersample);
  if (!inRange(s.blurSigma, 0.0, 20.0)) raiseError("synth: blur %g is not in 0..20 pixels", s.blurSigma);
  if (!inRange(s.noiseSigma, 0.0, 100.0)) raiseError("synth: noise %g is not in 0..100 grey levels", s.noiseSigma);
  if (!inRange(s.gradient, -1.0, 1.0)) raiseError("synth: gradient %g is not in -1..1", s.gradient);
  if (!inRange(s.exposure, 0.1, 2.0)) raiseError("synth: exposure %g is not in 0.1..2", s.exposure);
  if (!inRange(s.motionBlur, 0.0, 40.0)) raiseError("synth: motion blur %g is not in 0..40 pixels", s.motionBlur);
  if (!std::isfinite(s.motionAngle)) raiseError("synth: motion angle is not a number");
  if (s.jpegQuality < 0 || s.jpegQuality > 100) raiseError("synth: JPEG quality %d is not in 0..100", s.jpegQuality);
  if (!inRange(s.shadow, 0.0, 1.0)) raiseError("synth: shadow %g is not in 0..1", s.shadow);
  const auto side = [](int corners) { return corners >= 3 && corners <= 20; };
  if (!side(s.board.columns) || !side(s.board.rows))
    raiseError("synth: board %d x %d is not 3..20 corners a side", s.board.columns, s.board.rows);
}

V3d lampDirection(const SynthCamera& camera) {
  const V3d fromCentre = camera.position() - V3d(kPageCentreX, kPageCentreY, 0.0);
  const double azimuth = std::atan2(fromCentre.y, fromCentre.x) + kLampTurnDegrees * kDegree;
  const double elevation = kLampElevationDegrees * kDegree;
  return V3d(std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth), std::sin(elevation));
}

V3d traceRay(const SynthCamera& camera, const ObjectShape& shape, const V2d& raw, const PageBoard& board, double shadow) {
  const V3d origin = camera.position(), direction = camera.rayDirection(raw);
  if (const auto hit = intersectObject(shape, origin, direction)) {
    const double facing = std::max(0.0, -hit->normal.dot(direction.normalized()));
    const V3d diffuse = hit->colour * (kAmbient + (1.0 - kAmbient) * facing);
    // The lamp at the camera mirrors in a glossy surface where it faces the camera.
    return hit->gloss > 0.0 ? diffuse + V3d(hit->gloss * std::pow(facing, kHighlightSharpness)) : diffuse;
  }
  if (!(direction.z < 0.0)) return V3d(kRoomGrey);
  const double t = -origin.z / direction.z;
  const V3d page(origin.x + t * direction.x, origin.y + t * direction.y, kShadowRayLift);
  const V3d colour = surfaceColour(pageSurfaceAt(page.x, page.y, board));
  if (shadow > 0.0 && intersectObject(shape, page, lampDirection(camera))) return colour * (1.0 - shadow);
  return colour;
}

YuvLevels cameraLevels(const V3d& grey, const RenderSettings& settings) {
  const bool ideal = settings.look == Look::Ideal;
  const double offset = ideal ? 0.0 : kBlackLevel, gain = ideal ? 1.0 : settings.exposure * kCameraGain;
  // Scaling by a gain of exactly 1 and adding an offset of 0 change no bit: the ideal look stays as it was.
  const double r = gain * grey.x, g = gain * grey.y, b = gain * grey.z;
  return {offset + (0.299 * r + 0.587 * g + 0.114 * b), 128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b,
          128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b};
}

YuvFrame renderFrame(const SynthCamera& camera, const ObjectShape& shape, const RenderSettings& settings,
                     uint64_t frameIndex) {
  validateSettings(settings);
  validateShape(shape);
  const int w = camera.width(), h = camera.height();
  if (w > kMaxFrameEdge || h > kMaxFrameEdge) raiseError("synth: frame %d x %d exceeds %d pixels", w, h, kMaxFrameEdge);

  RgbPlanes planes = renderPlanes(camera, shape, settings);
  for (auto& c : planes.channel) {
    if (settings.blurSigma > 0.0) gaussianBlur(c, w, h, settings.blurSigma);
    if (settings.motionBlur > 0.0) motionBlur(c, w, h, settings.motionBlur, settings.motionAngle);
  }

  const bool ideal = settings.look == Look::Ideal;
  const double lumaLow = ideal ? 0.0 : kLimitedLumaLow, lumaHigh = ideal ? 255.0 : kLimitedLumaHigh;
  const double chromaLow = lumaLow, chromaHigh = ideal ? 255.0 : kLimitedChromaHigh;
  SynthRandom random(settings.seed, frameIndex);
  YuvFrame frame{w, h, {}, {}, {}};
  const size_t count = static_cast<size_t>(w) * h;
  frame.y.resize(count);
  frame.cb.resize(count);
  frame.cr.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const YuvLevels levels =
        cameraLevels(V3d(planes.channel[0][i], planes.channel[1][i], planes.channel[2][i]), settings);
    double luma = levels.y;
    if (settings.noiseSigma > 0.0) luma += settings.noiseSigma * random.gaussian();
    frame.y[i] = toByte(luma, lumaLow, lumaHigh);
    frame.cb[i] = toByte(levels.cb, chromaLow, chromaHigh);
    frame.cr[i] = toByte(levels.cr, chromaLow, chromaHigh);
  }
  if (settings.jpegQuality > 0)
    jpegBlocks(frame.y, w, h, settings.jpegQuality, static_cast<uint8_t>(lumaLow), static_cast<uint8_t>(lumaHigh));
  return frame;
}

}  // namespace synth

}  // namespace quorel
