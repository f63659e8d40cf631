/*
 * Measures a frame's ink and paper luma from the board's squares. Each square in view gives the
 * median of a 3x3 patch at its projected middle. The black and the white samples are each fitted
 * robustly: robustFit starts from their median level and refits four times, each round solving
 * fitTerms' normal equations on the samples near the previous fit. The spread is the 95th
 * percentile of the agreeing patches' pixels about their fits.
 */
#include "scan/carve/page_levels.h"

#include <algorithm>
#include <cmath>

namespace quorel {

namespace {

// The board's squares: lower corners x -1 .. 11, y -1 .. 6.
constexpr int kFirstSquare = -1, kSquareColumns = 13, kSquareRows = 8;
// A radius of 1 makes each patch 3x3, nine pixels.
constexpr int kPatchRadius = 1;      // pixels about a square's middle whose median is its level
constexpr int kFitRounds = 4;        // fits, each leaving out the squares that stray from the last
constexpr double kStrayShare = 0.2;  // a square strays beyond this share of the ink-paper contrast

// The share of the sorted deviations taken as the spread: the 95th percentile.
constexpr double kSpreadShare = 0.95;

struct Sample {
  double x, y, value;   // the square's middle (raw pixel) and its level there
  int64_t column, row;  // the pixel of its patch's middle
};

// The luma of the patch about (column, row).
std::vector<double> patchAt(const std::vector<float>& luma, int32_t width, int64_t column, int64_t row) {
  std::vector<double> patch;
  for (int64_t dy = -kPatchRadius; dy <= kPatchRadius; ++dy)
    for (int64_t dx = -kPatchRadius; dx <= kPatchRadius; ++dx)
      patch.push_back(luma[static_cast<std::size_t>((row + dy) * width + column + dx)]);
  return patch;
}

// Takes its values by copy because nth_element reorders them. For an even count it picks the upper
// middle; for example, four values give the one at index 2.
double median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Least squares over the samples kept; false when the system is singular.
bool fitTerms(const std::vector<Sample>& samples, const std::vector<bool>& kept, double width, double height,
              std::array<double, 4>& terms) {
  // The normal equations as a 4x5 augmented matrix: the sums of inputs times inputs, and the sums
  // of inputs times levels in column 4.
  double m[4][5] = {};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (!kept[i]) continue;
    const std::array<double, 4> in = LevelFit::inputs(samples[i].x, samples[i].y, width, height);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) m[r][c] += in[r] * in[c];
      m[r][4] += in[r] * samples[i].value;
    }
  }
  for (int col = 0; col < 4; ++col) {  // Gauss-Jordan with partial pivoting
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    // A pivot under 1e-9 means the kept samples cannot fix all four terms.
    if (std::fabs(m[pivot][col]) < 1e-9) return false;
    std::swap(m[col], m[pivot]);
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int c = col; c < 5; ++c) m[r][c] -= f * m[col][c];
    }
  }
  // After Gauss-Jordan elimination only the diagonal is left, so each term is its right side over
  // its pivot.
  for (int r = 0; r < 4; ++r) terms[static_cast<std::size_t>(r)] = m[r][4] / m[r][r];
  return true;
}

// Starting from the median, fits and refits leaving out the samples further
// than `stray` from the last fit.
std::optional<LevelFit> robustFit(const std::vector<Sample>& samples, double stray, double width, double height) {
  if (static_cast<int>(samples.size()) < kLeastSquares) return std::nullopt;
  std::vector<double> values;
  for (const Sample& s : samples) values.push_back(s.value);
  // The first round keeps the samples within stray of the flat median, so hidden squares, if a
  // minority, do not pull the first fit.
  LevelFit fit({median(values), 0, 0, 0}, width, height);
  std::vector<bool> kept(samples.size());
  for (int round = 0; round < kFitRounds; ++round) {
    int count = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // kept is recomputed over all samples in every round, so a sample left out earlier can
      // return.
      kept[i] = std::fabs(samples[i].value - fit.at(samples[i].x, samples[i].y)) <= stray;
      count += kept[i] ? 1 : 0;
    }
    std::array<double, 4> terms{};
    if (count < kLeastSquares || !fitTerms(samples, kept, width, height, terms)) return std::nullopt;
    fit = LevelFit(terms, width, height);
  }
  return fit;
}

}  // namespace

std::array<double, 4> LevelFit::inputs(double x, double y, double width, double height) {
  // Both offsets are divided by the width, so u and v share one scale and the last input is the
  // squared radius. On a 640x480 frame, pixel (640, 240) gives u = 0.5 and v = 0.
  const double u = (x - width / 2) / width, v = (y - height / 2) / width;
  return {1.0, u, v, u * u + v * v};
}

double LevelFit::at(double x, double y) const {
  const std::array<double, 4> in = inputs(x, y, width_, height_);
  return terms_[0] * in[0] + terms_[1] * in[1] + terms_[2] * in[2] + terms_[3] * in[3];
}

// & 1 also works for negative coordinates; for example, (-1, 0) gives 1, black.
bool blackSquare(int64_t column, int64_t row) { return ((column + row) & 1) != 0; }

std::optional<PageLevels> measurePageLevels(const std::vector<float>& luma, int32_t width, int32_t height,
                                            const PoseMatrix& pose, const LensModel& lens) {
  std::vector<Sample> ink, paper;
  for (int row = kFirstSquare; row < kFirstSquare + kSquareRows; ++row)
    for (int column = kFirstSquare; column < kFirstSquare + kSquareColumns; ++column) {
      // Each square's middle, (column + 0.5, row + 0.5) on the page, goes through the pose and
      // lens to raw pixels; points that give no finite pixel are skipped.
      const Imath::V2d raw = lens.rawPixel(pose.project(column + 0.5, row + 0.5, 0.0));
      if (!std::isfinite(raw.x) || !std::isfinite(raw.y)) continue;
      const auto x = static_cast<int64_t>(std::lround(raw.x)), y = static_cast<int64_t>(std::lround(raw.y));
      // Keeps only squares whose whole 3x3 patch lies in the frame.
      if (x < kPatchRadius || y < kPatchRadius || x >= width - kPatchRadius || y >= height - kPatchRadius) continue;
      (blackSquare(column, row) ? ink : paper).push_back({raw.x, raw.y, median(patchAt(luma, width, x, y)), x, y});
    }
  if (static_cast<int>(ink.size()) < kLeastSquares || static_cast<int>(paper.size()) < kLeastSquares)
    return std::nullopt;
  std::vector<double> inkValues, paperValues;
  for (const Sample& s : ink) inkValues.push_back(s.value);
  for (const Sample& s : paper) paperValues.push_back(s.value);
  // Paper's median minus ink's median over all squares, before any fit. If it is not positive, the
  // frame cannot tell ink from paper.
  const double contrast = median(paperValues) - median(inkValues);
  if (!(contrast > 0)) return std::nullopt;
  // For example, a contrast of 100 leaves out squares further than 20 from their fit.
  const double stray = kStrayShare * contrast;
  const std::optional<LevelFit> inkFit = robustFit(ink, stray, width, height);
  const std::optional<LevelFit> paperFit = robustFit(paper, stray, width, height);
  if (!inkFit || !paperFit) return std::nullopt;
  std::vector<double> deviations;
  // Both colours feed one spread: every pixel of each agreeing square's patch is measured against
  // its colour's fit at the square's middle.
  for (const auto& [samples, fit] : {std::pair{&ink, &*inkFit}, std::pair{&paper, &*paperFit}})
    for (const Sample& s : *samples) {
      if (std::fabs(s.value - fit->at(s.x, s.y)) > stray) continue;  // hidden by the object
      for (const double v : patchAt(luma, width, s.column, s.row)) deviations.push_back(std::fabs(v - fit->at(s.x, s.y)));
    }
  // Takes index 0.95 x (size - 1), truncated; for example, 108 deviations give index 101.
  const auto at = deviations.begin() + static_cast<std::ptrdiff_t>(kSpreadShare * static_cast<double>(deviations.size() - 1));
  std::nth_element(deviations.begin(), at, deviations.end());
  return PageLevels{*inkFit, *paperFit, *at};
}

}  // namespace quorel
