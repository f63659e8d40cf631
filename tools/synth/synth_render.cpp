#include "tools/synth/synth_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "quorel/error.h"
#include "tools/synth/printed_page.h"
#include "tools/synth/synth_random.h"

namespace synth {
namespace {

using Imath::V2d;
using Imath::V3d;

constexpr double kFullScale = 255.0;  // grey level of reflectance 1
constexpr double kRoomGrey = 0.20;    // what lies beyond the table's horizon
constexpr double kAmbient = 0.35;     // object light that does not depend on the normal
constexpr double kBlurReach = 3.0;    // kernel radius in sigmas
constexpr int kMaxThreads = 8;        // rendering threads, the calling one included

struct RgbPlanes {
  int width, height;
  std::vector<float> channel[3];
};

bool inRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

// Brightness of the room light at pixel (x, y): a ramp mostly along the
// frame's width, a little along its height.
double lightingAt(double gradient, int x, int y, int width, int height) {
  const double u = (x + 0.5) / width - 0.5, v = (y + 0.5) / height - 0.5;
  return 1.0 + gradient * (0.8 * u + 0.6 * v);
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
            sum += traceRay(camera, shape, V2d(x - 0.5 + (sx + 0.5) * step, y - 0.5 + (sy + 0.5) * step));
        const V3d value = sum * (weight * lightingAt(settings.gradient, x, y, w, h));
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

std::vector<float> gaussianKernel(double sigma) {
  const int radius = static_cast<int>(std::ceil(sigma * kBlurReach));
  std::vector<float> kernel(2 * radius + 1);
  double sum = 0.0;
  for (int i = -radius; i <= radius; ++i)
    sum += kernel[i + radius] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
  for (auto& k : kernel) k = static_cast<float>(k / sum);
  return kernel;
}

// One pass of the separable blur; samples beyond the edge repeat the edge.
void blurPass(std::vector<float>& plane, int w, int h, const std::vector<float>& kernel, bool alongRows) {
  const int radius = static_cast<int>(kernel.size() / 2);
  const int length = alongRows ? w : h, lines = alongRows ? h : w;
  const size_t stride = alongRows ? 1 : static_cast<size_t>(w), lineStride = alongRows ? static_cast<size_t>(w) : 1;
  std::vector<float> line(length);
  for (int l = 0; l < lines; ++l) {
    float* base = plane.data() + l * lineStride;
    for (int i = 0; i < length; ++i) line[i] = base[i * stride];
    for (int i = 0; i < length; ++i) {
      float acc = 0.0f;
      for (int k = -radius; k <= radius; ++k) acc += kernel[k + radius] * line[std::clamp(i + k, 0, length - 1)];
      base[i * stride] = acc;
    }
  }
}

uint8_t toByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

}  // namespace

void validateSettings(const RenderSettings& s) {
  if (s.supersample < 1 || s.supersample > 16) raiseError("synth: supersample %d is not in 1..16", s.supersample);
  if (!inRange(s.blurSigma, 0.0, 20.0)) raiseError("synth: blur %g is not in 0..20 pixels", s.blurSigma);
  if (!inRange(s.noiseSigma, 0.0, 100.0)) raiseError("synth: noise %g is not in 0..100 grey levels", s.noiseSigma);
  if (!inRange(s.gradient, -1.0, 1.0)) raiseError("synth: gradient %g is not in -1..1", s.gradient);
}

V3d traceRay(const SynthCamera& camera, const ObjectShape& shape, const V2d& raw) {
  const V3d origin = camera.position(), direction = camera.rayDirection(raw);
  if (const auto hit = intersectObject(shape, origin, direction)) {
    const double facing = std::max(0.0, -hit->normal.dot(direction.normalized()));
    return hit->colour * (kAmbient + (1.0 - kAmbient) * facing);
  }
  if (!(direction.z < 0.0)) return V3d(kRoomGrey);
  const double t = -origin.z / direction.z;
  return surfaceColour(pageSurfaceAt(origin.x + t * direction.x, origin.y + t * direction.y));
}

YuvFrame renderFrame(const SynthCamera& camera, const ObjectShape& shape, const RenderSettings& settings,
                     uint64_t frameIndex) {
  validateSettings(settings);
  validateShape(shape);
  const int w = camera.width(), h = camera.height();
  if (w > kMaxFrameEdge || h > kMaxFrameEdge) raiseError("synth: frame %d x %d exceeds %d pixels", w, h, kMaxFrameEdge);

  RgbPlanes planes = renderPlanes(camera, shape, settings);
  if (settings.blurSigma > 0.0) {
    const auto kernel = gaussianKernel(settings.blurSigma);
    for (auto& c : planes.channel) {
      blurPass(c, w, h, kernel, true);
      blurPass(c, w, h, kernel, false);
    }
  }

  SynthRandom random(settings.seed, frameIndex);
  YuvFrame frame{w, h, {}, {}, {}};
  const size_t count = static_cast<size_t>(w) * h;
  frame.y.resize(count);
  frame.cb.resize(count);
  frame.cr.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const double r = planes.channel[0][i], g = planes.channel[1][i], b = planes.channel[2][i];
    double luma = 0.299 * r + 0.587 * g + 0.114 * b;
    if (settings.noiseSigma > 0.0) luma += settings.noiseSigma * random.gaussian();
    frame.y[i] = toByte(luma);
    frame.cb[i] = toByte(128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b);
    frame.cr[i] = toByte(128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b);
  }
  return frame;
}

}  // namespace synth
