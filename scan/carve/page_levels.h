#pragma once
// The ink and paper levels a frame shows of the printed page: the luma at
// the middle of every board square in view, fitted across the picture as
// a + b x + c y + d (x^2 + y^2) (light falls off towards the frame's edges
// and comes unevenly from the room). Squares the object hides do not fit
// the rest and are left out of the fit.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/lens_model.h"
#include "geometry/pose_matrix.h"

namespace quorel {

// A level across the frame: luma at raw pixel (x, y).
class LevelFit {
 public:
  LevelFit() = default;
  LevelFit(const std::array<double, 4>& terms, double width, double height)
      : terms_(terms), width_(width), height_(height) {}
  double at(double x, double y) const;
  // The terms' inputs at (x, y): 1, and the pixel position from the frame's
  // middle in frame widths, then the square of its length.
  static std::array<double, 4> inputs(double x, double y, double width, double height);

 private:
  std::array<double, 4> terms_{};
  double width_ = 1, height_ = 1;
};

struct PageLevels {
  LevelFit ink, paper;
  // How far the page's own pixels stray from their fitted level (noise and
  // what the fit misses): the 95th percentile over the squares that fit.
  double spread = 0;
};

// `luma`: width x height values, row-major. `pose`: the frame's pose model
// (page to lens-corrected pixels), `lens` its lens. Empty when fewer than
// kLeastSquares squares of a colour are in view and agree.
std::optional<PageLevels> measurePageLevels(const std::vector<float>& luma, int32_t width, int32_t height,
                                            const PoseMatrix& pose, const LensModel& lens);

inline constexpr int kLeastSquares = 6;

// Whether the page square (column, row) of the board, its lower corner at
// (column, row), is printed black.
bool blackSquare(int64_t column, int64_t row);

}  // namespace quorel
