#include "scan/carve/carved_hull.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <optional>
#include <thread>

#include "geometry/lens_model.h"
#include "geometry/matrix4.h"
#include "quorel/numbers.h"
#include "scan/carve/frame_pixels.h"
#include "scan/carve/page_mask.h"
#include "scan/carve/page_pattern.h"
#include "scan/carve/voxel_grid.h"

namespace quorel {

namespace {

// What a frame gives the carving.
struct CarvingInput {
  const cArray* data;
  CameraPose pose;
};

struct CarvingView {
  PageMask mask;
  PoseMatrix volumeMatrix;  // volume coordinates to lens-corrected pixels
  LensModel lens;
  std::optional<PixelRect> outline;  // the cube's (cubeOutline)
};

// The bound of a voxel's score either way: far beyond any threshold.
constexpr int kMostScore = 30000;


int threadCount() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostCarvingThreads);
}

// Runs work(0) .. work(count - 1) on the carving threads.
template <class Work>
void parallelFor(int32_t count, const Work& work) {
  std::atomic<int32_t> next{0};
  const auto run = [&] {
    for (int32_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::jthread> helpers;
  for (int t = 1; t < std::min(threadCount(), static_cast<int>(count)); ++t) helpers.emplace_back(run);
  run();
}

// Clip coordinates of a view to the raw pixel they are seen at: the window
// position and the inverted lens (lens_model.h, in its a, b, invWid form),
// rounded; none behind the camera or beyond any frame.
class PixelFinder {
 public:
  PixelFinder(const PoseMatrix& volumeMatrix, const LensModel& lens)
      : viewport_(volumeMatrix.viewport()), lens_(lens), a_(lens.a()), b_(lens.b()), invWid_(lens.invWid()) {}
  bool find(const std::array<double, 4>& clip, int32_t& px, int32_t& py) const {
    if (!(clip[3] > 0)) return false;
    const double xq = viewport_[0] + viewport_[2] * (1 + clip[0] / clip[3]) / 2 - lens_.centerX();
    const double yq = viewport_[1] + viewport_[3] * (1 + clip[1] / clip[3]) / 2 - lens_.centerY();
    const double f = lens_.square() == 0 && lens_.division() == 0
                         ? 2.0 / (b_ + std::sqrt(b_ * b_ + 4.0 * a_ * std::sqrt(xq * xq + yq * yq) * invWid_))
                         : lens_.rawFactor(std::sqrt(xq * xq + yq * yq));
    const double x = xq * f + lens_.centerX(), y = yq * f + lens_.centerY();
    if (!(std::fabs(x) < kFarPixel && std::fabs(y) < kFarPixel)) return false;
    px = static_cast<int32_t>(std::floor(x + 0.5)), py = static_cast<int32_t>(std::floor(y + 0.5));
    return true;
  }

 private:
  static constexpr double kFarPixel = 1e6;  // beyond any frame; keeps the rounding in range
  std::array<double, 4> viewport_;
  const LensModel& lens_;
  double a_, b_, invWid_;
};

// The clip coordinates of volume point (u, v, w).
std::array<double, 4> clipOf(const Matrix4& m, double u, double v, double w) {
  std::array<double, 4> clip{};
  for (int r = 0; r < 4; ++r)
    clip[r] = element(m, r, 0) * u + element(m, r, 1) * v + element(m, r, 2) * w + element(m, r, 3);
  return clip;
}

// The raw pixels of a row of voxel centres: the clip coordinates are
// linear along the row, so each voxel adds one step.
class RowProjector {
 public:
  RowProjector(const CarvingView& view, int32_t side) : view_(view), pixels_(view.volumeMatrix, view.lens) {
    const Matrix4& m = view.volumeMatrix.product();
    for (int r = 0; r < 4; ++r) step_[r] = element(m, r, 0) / side;
  }
  // Starts the row of voxels (0, j, k) .. (side - 1, j, k) at volume v, w.
  void start(double u, double v, double w) { clip_ = clipOf(view_.volumeMatrix.product(), u, v, w); }
  // The class of the current voxel's pixel (OffPage behind the camera), then
  // on to the next voxel.
  PageClass next() {
    int32_t x = 0, y = 0;
    const PageClass seen = pixels_.find(clip_, x, y) ? view_.mask.at(x, y) : PageClass::OffPage;
    skip();
    return seen;
  }
  void skip() {
    for (int r = 0; r < 4; ++r) clip_[r] += step_[r];
  }

 private:
  const CarvingView& view_;
  PixelFinder pixels_;
  std::array<double, 4> step_{}, clip_{};
};

// What the refinement keeps of a view: the page's pixels over the cube's
// outline (the whole frame without one), a bit each.
PageSight sightOf(const CarvingView& view) {
  const PageMask& mask = view.mask;
  PixelRect r = view.outline.value_or(PixelRect{0, 0, mask.width, mask.height});
  r = PixelRect{std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, mask.width), std::min(r.y1, mask.height)};
  r.x1 = std::max(r.x1, r.x0), r.y1 = std::max(r.y1, r.y0);
  Matrix4 inverse;
  const bool invertible = invertMatrix(view.volumeMatrix.modelView(), inverse);
  const Vector4 c = invertible ? transform(inverse, {0, 0, 0, 1}) : Vector4{NAN, NAN, NAN, 1};
  PageSight sight{view.volumeMatrix, Imath::V3d(c[0] / c[3], c[1] / c[3], c[2] / c[3]), view.lens, r,
                  std::vector<bool>(static_cast<std::size_t>(r.x1 - r.x0) * (r.y1 - r.y0))};
  std::size_t at = 0;
  for (int32_t y = r.y0; y < r.y1; ++y)
    for (int32_t x = r.x0; x < r.x1; ++x) sight.page[at++] = mask.at(x, y) == PageClass::Page;
  return sight;
}

bool seesPage(const PageSight& sight, int32_t x, int32_t y) {
  const PixelRect& r = sight.outline;
  if (x < r.x0 || y < r.y0 || x >= r.x1 || y >= r.y1) return false;
  return sight.page[static_cast<std::size_t>(y - r.y0) * static_cast<std::size_t>(r.x1 - r.x0) +
                    static_cast<std::size_t>(x - r.x0)];
}

// The pixels the cube covers (with a pixel to spare, for the rounding);
// none when a corner lies behind the camera or beyond the lens model.
std::optional<PixelRect> cubeOutline(const PoseMatrix& volumeMatrix, const LensModel& lens) {
  constexpr double kSpare = 2;
  double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
  for (int corner = 0; corner < 8; ++corner) {
    const double u = corner & 1, v = (corner >> 1) & 1, w = (corner >> 2) & 1;
    if (!(transform(volumeMatrix.product(), {u, v, w, 1})[3] > 0)) return std::nullopt;
    const Imath::V2d p = lens.rawPixel(volumeMatrix.project(u, v, w));
    if (!(std::fabs(p.x) < 1e6 && std::fabs(p.y) < 1e6)) return std::nullopt;
    lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y), hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
  }
  return PixelRect{static_cast<int32_t>(std::floor(lo[0] - kSpare)), static_cast<int32_t>(std::floor(lo[1] - kSpare)),
                   static_cast<int32_t>(std::ceil(hi[0] + kSpare)), static_cast<int32_t>(std::ceil(hi[1] + kSpare))};
}

// The camera's elevation above the page seen from the cube's centre;
// none for a singular pose.
std::optional<double> elevationOf(const PoseMatrix& volumeMatrix, const CubePlacement& cube) {
  Matrix4 inverse;
  if (!invertMatrix(volumeMatrix.modelView(), inverse)) return std::nullopt;
  const Vector4 c = transform(inverse, {0, 0, 0, 1});
  const double x = (c[0] - 0.5) * cube.sizeX, y = (c[1] - 0.5) * cube.sizeY, z = c[2] * cube.sizeZ;
  const double elevation = std::atan2(z, std::hypot(x, y));
  if (!std::isfinite(elevation)) return std::nullopt;
  return elevation;
}

}  // namespace

CarvedHull::CarvedHull(const CubePlacement& cube, int32_t side, PageEvidence evidence, const BoardSize& board)
    : cube_(cube), side_(side), evidence_(evidence), board_(board),
      rule_(evidence == PageEvidence::Grey ? kVotingRule : evidenceRule()),
      settled_(static_cast<int16_t>(rule_.notPage == 0 ? rule_.threshold : kMostScore)),
      score_(static_cast<std::size_t>(side) * side * side, 0), overPage_(score_.size(), 0),
      lowestElevation_(kPi / 2) {
  assert(side > 0);
}

double CarvedHull::solidShare() const {
  const auto solidVoxels = std::count_if(score_.begin(), score_.end(), [&](int16_t v) { return v < rule_.threshold; });
  return static_cast<double>(solidVoxels) / static_cast<double>(score_.size());
}

void CarvedHull::carve(const std::vector<StoredFrame>& frames, const std::vector<int32_t>& indices,
                       const StreamShape& shape) {
  const std::vector<int32_t> order = carvingOrder(indices);
  for (std::size_t first = 0; first < order.size(); first += kFramesPerBatch) {
    const std::size_t count = std::min(kFramesPerBatch, order.size() - first);
    // The trees are read here, on the calling thread: their handles count
    // their users without locks, and a frame may stand in two bins.
    std::vector<std::optional<CarvingInput>> inputs(count);
    for (std::size_t n = 0; n < count; ++n) {
      const StoredFrame& frame = frames.at(static_cast<std::size_t>(order[first + n]));
      if (poseIsFinite(frame.pose)) inputs[n] = CarvingInput{&frame.samples(), frame.pose};
    }
    std::vector<std::optional<CarvingView>> views(count);
    parallelFor(static_cast<int32_t>(count), [&](int32_t n) {
      const std::optional<CarvingInput>& input = inputs[static_cast<std::size_t>(n)];
      if (!input) return;
      const PoseMatrix volumeMatrix = cubeFrameMatrix(shape.width, shape.height, input->pose, cube_);
      const LensModel lens = LensModel::ofPose(input->pose, shape.width);
      const std::optional<PixelRect> outline = cubeOutline(volumeMatrix, lens);
      PageMask mask = evidence_ == PageEvidence::Grey
                          ? pageMask(*input->data, shape, input->pose, cube_.board, outline)
                          : patternMask(framePixels(*input->data, shape.width, shape.height, shape.yuyv), input->pose,
                                        board_, outline);
      views[static_cast<std::size_t>(n)] = CarvingView{std::move(mask), volumeMatrix, lens, outline};
    });
    for (const std::optional<CarvingView>& view : views) {
      if (!view) continue;
      ++views_;
      if (const std::optional<double> e = elevationOf(view->volumeMatrix, cube_))
        lowestElevation_ = std::min(lowestElevation_, *e);
    }
    parallelFor(side_, [&](int32_t k) {
      const double w = (k + 0.5) / side_;
      for (const std::optional<CarvingView>& view : views) {
        if (!view) continue;
        RowProjector row(*view, side_);
        for (int32_t j = 0; j < side_; ++j) {
          row.start(0.5 / side_, (j + 0.5) / side_, w);
          for (int32_t i = 0; i < side_; ++i) {
            const std::size_t at = index(i, j, k);
            // A settled voxel stays as it is: without evidence against, once
            // carved; with it, once its evidence is at the bound. So the
            // frames carve alike in any order, in steps or in one call.
            if (score_[at] >= settled_) {
              row.skip();
              continue;
            }
            const PageClass seen = row.next();
            int16_t& score = score_[at];
            if (seen == PageClass::Page) score = static_cast<int16_t>(std::min(kMostScore, score + rule_.page));
            if (seen == PageClass::NotPage) score = static_cast<int16_t>(std::max(-kMostScore, score - rule_.notPage));
            if (seen != PageClass::OffPage && overPage_[at] < UINT16_MAX) ++overPage_[at];
          }
        }
      }
    });
    std::vector<std::optional<PageSight>> sights(count);
    parallelFor(static_cast<int32_t>(count), [&](int32_t n) {
      const std::optional<CarvingView>& view = views[static_cast<std::size_t>(n)];
      if (view) sights[static_cast<std::size_t>(n)] = sightOf(*view);
    });
    keepSights(sights);
  }
}

void CarvedHull::keepSights(const std::vector<std::optional<PageSight>>& sights) {
  for (const std::optional<PageSight>& sight : sights)
    if (sight) sights_.push_back(*sight);
  // The edge has moved: the refinement starts again with every frame.
  refinedUpTo_ = 0;
  edge_.clear();
  pointVotes_.clear();
  solidPoints_.clear();
}

// The carved space at least kLeastOpening voxels wide (an opening of it):
// a narrower passage into the hull, or a few carved voxels within it, is
// what a couple of frames mistook for the page (along a square's border),
// and refining beside it would widen it into a hole.
Grid<uint8_t> CarvedHull::openSpace() const {
  Grid<uint8_t> open(side_);
  for (std::size_t at = 0; at < score_.size(); ++at) open.cells[at] = carved(at) ? 1 : 0;
  erode(open, kLeastOpening / 2);
  dilate(open, kLeastOpening / 2);
  return open;
}

void CarvedHull::startRefining() {
  solidPoints_.assign(score_.size(), 0);
  const Grid<uint8_t> open = openSpace();
  const auto isOpen = [&](int32_t i, int32_t j, int32_t k) { return open.inside(i, j, k) && open.at(i, j, k) != 0; };
  for (int32_t k = 0; k < side_; ++k)
    for (int32_t j = 0; j < side_; ++j)
      for (int32_t i = 0; i < side_; ++i) {
        if (!solid(i, j, k)) continue;
        solidPoints_[index(i, j, k)] = kRefiningPoints;
        if (isOpen(i - 1, j, k) || isOpen(i + 1, j, k) || isOpen(i, j - 1, k) || isOpen(i, j + 1, k) ||
            isOpen(i, j, k - 1) || isOpen(i, j, k + 1))
          edge_.push_back(index(i, j, k));
      }
  pointVotes_.assign(edge_.size() * kRefiningPoints, 0);
}

bool CarvedHull::refine(std::size_t frames) {
  if (solidPoints_.empty()) startRefining();
  const std::size_t first = refinedUpTo_, last = first + std::min(frames, sights_.size() - first);
  refinedUpTo_ = last;
  // The points' offsets from a voxel's centre, in clip coordinates per sight.
  std::vector<std::array<std::array<double, 4>, kRefiningPoints>> offsets(last - first);
  for (std::size_t s = first; s < last; ++s) {
    const Matrix4& m = sights_[s].volumeMatrix.product();
    for (int32_t p = 0; p < kRefiningPoints; ++p) {
      const int32_t d[3] = {p % kRefiningSide, p / kRefiningSide % kRefiningSide, p / (kRefiningSide * kRefiningSide)};
      for (int r = 0; r < 4; ++r) {
        double sum = 0;
        for (int a = 0; a < 3; ++a) sum += element(m, r, a) * ((d[a] + 0.5) / kRefiningSide - 0.5) / side_;
        offsets[s - first][static_cast<std::size_t>(p)][static_cast<std::size_t>(r)] = sum;
      }
    }
  }
  const uint8_t enough = pointVotes();
  constexpr std::size_t kVoxelsPerTask = 256;
  const auto tasks = static_cast<int32_t>((edge_.size() + kVoxelsPerTask - 1) / kVoxelsPerTask);
  parallelFor(tasks, [&](int32_t task) {
    const std::size_t begin = static_cast<std::size_t>(task) * kVoxelsPerTask;
    const std::size_t end = std::min(edge_.size(), begin + kVoxelsPerTask);
    for (std::size_t s = first; s < last; ++s) {
      const PageSight& sight = sights_[s];
      const PixelFinder pixels(sight.volumeMatrix, sight.lens);
      for (std::size_t e = begin; e < end; ++e) {
        const std::size_t at = edge_[e];
        const auto i = static_cast<double>(at % static_cast<std::size_t>(side_));
        const auto j = static_cast<double>(at / static_cast<std::size_t>(side_) % static_cast<std::size_t>(side_));
        const auto k = static_cast<double>(at / (static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_)));
        const std::array<double, 4> centre =
            clipOf(sight.volumeMatrix.product(), (i + 0.5) / side_, (j + 0.5) / side_, (k + 0.5) / side_);
        uint8_t* votes = &pointVotes_[e * kRefiningPoints];
        for (int32_t p = 0; p < kRefiningPoints; ++p) {
          if (votes[p] >= enough) continue;
          const std::array<double, 4>& offset = offsets[s - first][static_cast<std::size_t>(p)];
          std::array<double, 4> clip{};
          for (int r = 0; r < 4; ++r) clip[r] = centre[r] + offset[r];
          int32_t x = 0, y = 0;
          if (pixels.find(clip, x, y) && seesPage(sight, x, y)) ++votes[p];
        }
      }
    }
    for (std::size_t e = begin; e < end; ++e) {
      const uint8_t* votes = &pointVotes_[e * kRefiningPoints];
      solidPoints_[edge_[e]] =
          static_cast<uint8_t>(std::count_if(votes, votes + kRefiningPoints, [enough](uint8_t v) { return v < enough; }));
    }
  });
  return refinedUpTo_ < sights_.size();
}

bool CarvedHull::silhouetteAt(const Imath::V3d& point, const Imath::V3d& outward) const {
  const double most = std::sin(radians(kTangentDegrees));
  const Imath::V3d beside = point + outward * (kProofOffset / side_);
  for (const PageSight& sight : sights_) {
    const Imath::V3d towards = (point - sight.camera).normalized();
    if (!(std::fabs(towards.dot(outward)) <= most)) continue;
    int32_t x = 0, y = 0;
    if (PixelFinder(sight.volumeMatrix, sight.lens).find(clipOf(sight.volumeMatrix.product(), beside.x, beside.y, beside.z), x, y) &&
        seesPage(sight, x, y))
      return true;
  }
  return false;
}

std::vector<int32_t> carvingOrder(const std::vector<int32_t>& indices) {
  int bits = 0;
  while ((std::size_t{1} << bits) < indices.size()) ++bits;
  std::vector<int32_t> order;
  order.reserve(indices.size());
  for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
    std::size_t at = 0;
    for (int b = 0; b < bits; ++b) at |= ((i >> b) & 1) << (bits - 1 - b);
    if (at < indices.size()) order.push_back(indices[at]);
  }
  return order;
}

std::vector<int32_t> binnedFrames(const AngleBins& bins) {
  std::vector<int32_t> indices;
  for (int32_t b = 0; b < kAngleBinCount; ++b) indices.insert(indices.end(), bins[b].begin(), bins[b].end());
  return indices;
}

}  // namespace quorel
