#include "scan/texture/texture_blend.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "scan/texture/colour_agreement.h"
#include "scan/texture/parallel_runs.h"

namespace quorel {

namespace {

constexpr int32_t kDepthPieces = 4;  // the frames' depth in this many pieces
constexpr int32_t kTexelPieces = TextureBlend::kPieces - kDepthPieces - 1;
constexpr int32_t kTrianglesPerRun = 256;  // triangles a thread takes at a time
constexpr int32_t kVerticesPerRun = 1024;
constexpr float kUnseenGrey = 0.5f;  // a part of the mesh no frame sees
// How far frames' colours at a point may differ and still agree (RGB
// distance, 0..1 a channel): room for the shading of one paint seen from
// different sides and the camera's noise, an eighth of the distance between
// a print's ink and paper (0.1 to 0.3 measure alike).
constexpr double kAgreementSpread = 0.15;
// How strongly sharpenedColour takes back the pixels' blur: the difference
// from the mean of the four readings a pixel away, this many times over.
constexpr double kSharpening = 2;

using Colour = std::array<float, 4>;

Colour& operator+=(Colour& a, const Colour& b) {
  for (std::size_t c = 0; c < 4; ++c) a[c] += b[c];
  return a;
}
Colour operator*(const Colour& a, double w) {
  Colour out{};
  for (std::size_t c = 0; c < 4; ++c) out[c] = static_cast<float>(a[c] * w);
  return out;
}

int32_t runsOf(int32_t items, int32_t perRun) { return (items + perRun - 1) / perRun; }

}  // namespace

// A vertex's heaviest frames, heaviest first; weight 0 marks an unused place.
struct TextureBlend::VertexViews {
  std::array<int32_t, kBlendedViews> view{};
  std::array<float, kBlendedViews> weight{};
};

// Kept within the range of the five readings, so that no texel takes a
// colour the frame does not show there: no halo along a print's borders.
std::array<float, 4> sharpenedColour(std::span<const uint16_t> samples, int32_t width, int32_t height, bool yuyv,
                                     const Imath::V2d& raw) {
  Colour c = frameColour(samples, width, height, yuyv, raw), around{}, least = c, most = c;
  for (const Imath::V2d& step : {Imath::V2d(1, 0), Imath::V2d(-1, 0), Imath::V2d(0, 1), Imath::V2d(0, -1)}) {
    const Colour e = frameColour(samples, width, height, yuyv, raw + step);
    around += e * 0.25;
    for (std::size_t k = 0; k < 4; ++k) least[k] = std::min(least[k], e[k]), most[k] = std::max(most[k], e[k]);
  }
  for (std::size_t k = 0; k < 4; ++k)
    c[k] = std::clamp(static_cast<float>(c[k] + kSharpening * (c[k] - around[k])), least[k], most[k]);
  return c;
}

std::array<float, 4> frameColour(std::span<const uint16_t> samples, int32_t width, int32_t height, bool yuyv,
                                 const Imath::V2d& raw) {
  // A lens without a real inverse there gives no finite position: the corner pixel, not a wild index.
  const auto within = [](double v, int32_t size) { return std::isfinite(v) ? std::clamp(v, 0.0, size - 1.0) : 0.0; };
  const double fx = within(raw.x, width), fy = within(raw.y, height);
  const auto x0 = static_cast<int32_t>(fx), y0 = static_cast<int32_t>(fy);
  const int32_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
  const double tx = fx - x0, ty = fy - y0;
  const auto at = [&](int32_t x, int32_t y) -> Colour {
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    if (yuyv) return yuyvTexel(samples, i);
    return {greyTexel(samples[i]), 0, 0, 0};
  };
  Colour c = at(x0, y0) * ((1 - tx) * (1 - ty));
  c += at(x1, y0) * (tx * (1 - ty));
  c += at(x0, y1) * ((1 - tx) * ty);
  c += at(x1, y1) * (tx * ty);
  return c;
}

TextureBlend::TextureBlend(std::span<const float> vertices, std::span<const int32_t> triangles,
                           std::span<const float> normals, std::vector<BlendView> views, int32_t width, int32_t height,
                           bool yuyv, const TextureAtlas& atlas, double tolerance)
    : vertices_(vertices), triangles_(triangles), normals_(normals), views_(std::move(views)), width_(width),
      height_(height), yuyv_(yuyv), atlas_(atlas), tolerance_(tolerance), depths_(views_.size()),
      image_(tFloat, (yuyv ? 4 : 1) * atlas.width, atlas.height, 1),
      coordinates_(tFloat, 3, static_cast<int32_t>(triangles.size()), 1) {
  assert(normals.size() == vertices.size() && triangles.size() % 3 == 0);
}

TextureBlend::~TextureBlend() = default;

Imath::V3d TextureBlend::vertex(int32_t v) const {
  const float* p = vertices_.data() + 3 * static_cast<std::ptrdiff_t>(v);
  return {p[0], p[1], p[2]};
}

bool TextureBlend::step() {
  const int32_t piece = piece_++;
  if (piece < kDepthPieces) {
    const std::size_t n = views_.size();
    depthsOf(n * static_cast<std::size_t>(piece) / kDepthPieces, n * static_cast<std::size_t>(piece + 1) / kDepthPieces);
  } else if (piece == kDepthPieces) {
    weighVertices();
  } else if (piece < kPieces) {
    const auto t = static_cast<int64_t>(triangles_.size() / 3);
    const int32_t k = piece - kDepthPieces - 1;
    paintTriangles(static_cast<int32_t>(t * k / kTexelPieces), static_cast<int32_t>(t * (k + 1) / kTexelPieces));
  }
  return piece_ < kPieces;
}

void TextureBlend::depthsOf(std::size_t from, std::size_t to) {
  runInParallel(static_cast<int32_t>(to - from), [&](int32_t i) {
    const std::size_t k = from + static_cast<std::size_t>(i);
    depths_[k] = std::make_unique<ViewDepth>(views_[k].camera.matrix, width_, height_, vertices_, triangles_);
  });
}

void TextureBlend::weighVertices() {
  const auto n = static_cast<int32_t>(vertices_.size() / 3);
  weights_.assign(static_cast<std::size_t>(n), {});
  // Per vertex: +1 where its normal points away from the frame weighing most there, -1 towards it.
  std::vector<int8_t> away(static_cast<std::size_t>(n), 0);
  runInParallel(runsOf(n, kVerticesPerRun), [&](int32_t run) {
    for (int32_t v = run * kVerticesPerRun; v < std::min(n, (run + 1) * kVerticesPerRun); ++v) {
      const Imath::V3d p = vertex(v);
      const float* m = normals_.data() + 3 * static_cast<std::ptrdiff_t>(v);
      const Imath::V3d normal = Imath::V3d(m[0], m[1], m[2]).normalized();  // (0, 0, 0) stays
      // The heaviest kBlendedViews + 1, heaviest first: the last is subtracted.
      std::array<std::pair<double, int32_t>, kBlendedViews + 1> best{};
      for (std::size_t k = 0; k < views_.size(); ++k) {
        if (!depths_[k]->sees(viewPoint(views_[k].camera.matrix, p), tolerance_)) continue;
        const Imath::V3d ray = (views_[k].camera.position - p).normalized();
        const double facing = normal.length2() > 0 ? std::fabs(normal.dot(ray)) : 1.0;
        std::pair<double, int32_t> entry{std::pow(facing, kSquareness), static_cast<int32_t>(k)};
        if (entry.first > best[0].first) away[static_cast<std::size_t>(v)] = normal.dot(ray) < 0 ? 1 : -1;
        for (auto& place : best)
          if (entry.first > place.first) std::swap(entry, place);
      }
      VertexViews& own = weights_[static_cast<std::size_t>(v)];
      for (std::size_t i = 0; i < kBlendedViews; ++i) {
        own.view[i] = best[i].second;
        own.weight[i] = static_cast<float>(best[i].first - best[kBlendedViews].first);
      }
    }
  });
  // The normals point inward (the Mesher's do) when most vertices face away from the frames that see them best.
  int64_t votes = 0;
  for (const int8_t a : away) votes += a;
  inwardSign_ = votes >= 0 ? 1.0 : -1.0;
}

// The colour of a point no frame sees: the frame farthest out along the
// surface's outward side that holds the point, whatever lies in front of
// it there; a guess, but one the frames round a hidden patch make alike.
Colour TextureBlend::unseenColour(const Imath::V3d& point, const Imath::V3d& inward) const {
  double best = -2;
  Colour colour = {kUnseenGrey, yuyv_ ? kUnseenGrey : 0, yuyv_ ? kUnseenGrey : 0, 1};
  for (std::size_t k = 0; k < views_.size(); ++k) {
    const BlendView& view = views_[k];
    const ViewPoint seen = viewPoint(view.camera.matrix, point);
    if (!depths_[k]->inFrame(seen)) continue;
    const double facing = -inward.dot((view.camera.position - point).normalized());
    if (facing <= best) continue;
    best = facing;
    colour = frameColour(view.samples, width_, height_, yuyv_, view.lens.rawPixel(seen.pixel));
  }
  return colour;
}

void TextureBlend::paintTriangles(int32_t from, int32_t to) {
  runInParallel(runsOf(to - from, kTrianglesPerRun), [&](int32_t run) {
    for (int32_t t = from + run * kTrianglesPerRun; t < std::min(to, from + (run + 1) * kTrianglesPerRun); ++t)
      paintTriangle(t);
  });
}

void TextureBlend::paintTriangle(int32_t t) {
  const int32_t* corner = triangles_.data() + 3 * static_cast<std::ptrdiff_t>(t);
  const std::array<Imath::V3d, 3> p = {vertex(corner[0]), vertex(corner[1]), vertex(corner[2])};
  // The frames any corner keeps, with each corner's weight for them.
  std::vector<std::pair<int32_t, std::array<float, 3>>> frames;
  for (std::size_t c = 0; c < 3; ++c) {
    const VertexViews& own = weights_[static_cast<std::size_t>(corner[c])];
    for (std::size_t i = 0; i < kBlendedViews; ++i) {
      if (!(own.weight[i] > 0)) continue;
      auto it = std::find_if(frames.begin(), frames.end(), [&](const auto& f) { return f.first == own.view[i]; });
      if (it == frames.end()) it = frames.insert(frames.end(), {own.view[i], {0, 0, 0}});
      it->second[c] = own.weight[i];
    }
  }
  // Inward, away from the frames that see the surface, whichever way the mesh's normals point.
  Imath::V3d inward(0.0);
  for (std::size_t c = 0; c < 3; ++c) {
    const float* m = normals_.data() + 3 * static_cast<std::ptrdiff_t>(corner[c]);
    inward += Imath::V3d(m[0], m[1], m[2]);
  }
  inward = inward.normalized() * inwardSign_;
  const int channels = yuyv_ ? 4 : 1;
  std::vector<FrameSample> samples;
  const Imath::V2i origin = atlas_.cellOrigin(t);
  float* pixels = image_.as<float>();
  for (int32_t j = 0; j < atlas_.cell; ++j)
    for (int32_t i = 0; i < atlas_.cell; ++i) {
      const Imath::V2d w = atlas_.weightsAt(i, j);
      const std::array<double, 3> b = {1 - w.x - w.y, w.x, w.y};
      const Imath::V3d point = p[0] * b[0] + p[1] * b[1] + p[2] * b[2];
      samples.clear();
      for (const auto& [k, weights] : frames) {
        const double weight = b[0] * weights[0] + b[1] * weights[1] + b[2] * weights[2];
        const BlendView& view = views_[static_cast<std::size_t>(k)];
        const ViewPoint seen = viewPoint(view.camera.matrix, point);
        if (!(weight > 0) || !depths_[static_cast<std::size_t>(k)]->sees(seen, tolerance_)) continue;
        samples.push_back({sharpenedColour(view.samples, width_, height_, yuyv_, view.lens.rawPixel(seen.pixel)), weight});
      }
      const Colour sum = samples.empty() ? unseenColour(point, inward) : agreedColour(samples, kAgreementSpread);
      const std::size_t texel = static_cast<std::size_t>(origin.y + j) * static_cast<std::size_t>(atlas_.width) +
                                static_cast<std::size_t>(origin.x + i);
      std::copy_n(sum.begin(), channels, pixels + texel * static_cast<std::size_t>(channels));
    }
  const std::array<Imath::V2d, 3> at = atlas_.corners(t);
  float* out = coordinates_.as<float>() + 9 * static_cast<std::ptrdiff_t>(t);
  for (std::size_t c = 0; c < 3; ++c) {
    const VertexViews& own = weights_[static_cast<std::size_t>(corner[c])];
    double depth = 0;
    if (own.weight[0] > 0) {
      const Vector4 clip = transform(views_[static_cast<std::size_t>(own.view[0])].camera.matrix.product(),
                                     {p[c].x, p[c].y, p[c].z, 1});
      depth = (clip[2] / clip[3] + 1) / 2;
    }
    out[3 * c] = static_cast<float>(at[c].x);
    out[3 * c + 1] = static_cast<float>(at[c].y);
    out[3 * c + 2] = static_cast<float>(depth);
  }
}

}  // namespace quorel
