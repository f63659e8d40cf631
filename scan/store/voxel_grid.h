#pragma once
// A cube of side^3 voxel values (flags, shares) and the separable filters the
// hull's surface runs over it: dilation, erosion and box sums.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorel {

// (i, j, k) at (k side + j) side + i.
template <class T>
struct Grid {
  int32_t side;
  std::vector<T> cells;
  explicit Grid(int32_t s, T value = T{}) : side(s), cells(static_cast<std::size_t>(s) * s * s, value) {}
  bool inside(int32_t i, int32_t j, int32_t k) const {
    return i >= 0 && j >= 0 && k >= 0 && i < side && j < side && k < side;
  }
  std::size_t index(int32_t i, int32_t j, int32_t k) const {
    return (static_cast<std::size_t>(k) * side + static_cast<std::size_t>(j)) * side + static_cast<std::size_t>(i);
  }
  T& at(int32_t i, int32_t j, int32_t k) { return cells[index(i, j, k)]; }
  T at(int32_t i, int32_t j, int32_t k) const { return cells[index(i, j, k)]; }
};

// Along each axis in turn: a cell takes the largest (dilation), the least
// (erosion) or the sum (box filter) of the cells within `radius`, combined
// from `start`.
template <class T, class Combine>
void separable(Grid<T>& grid, int32_t radius, T start, const Combine& combine) {
  const int32_t n = grid.side;
  std::vector<T> line(static_cast<std::size_t>(n));
  for (int axis = 0; axis < 3; ++axis)
    for (int32_t a = 0; a < n; ++a)
      for (int32_t b = 0; b < n; ++b) {
        const auto cell = [&](int32_t t) -> T& {
          return axis == 0 ? grid.at(t, a, b) : axis == 1 ? grid.at(a, t, b) : grid.at(a, b, t);
        };
        for (int32_t t = 0; t < n; ++t) line[static_cast<std::size_t>(t)] = cell(t);
        for (int32_t t = 0; t < n; ++t) {
          T value = start;
          for (int32_t d = std::max(0, t - radius); d <= std::min(n - 1, t + radius); ++d)
            value = combine(value, line[static_cast<std::size_t>(d)]);
          cell(t) = value;
        }
      }
}

inline void dilate(Grid<uint8_t>& grid, int32_t radius) {
  separable<uint8_t>(grid, radius, 0, [](uint8_t a, uint8_t b) { return std::max(a, b); });
}

inline void erode(Grid<uint8_t>& grid, int32_t radius) {
  separable<uint8_t>(grid, radius, 1, [](uint8_t a, uint8_t b) { return std::min(a, b); });
}

}  // namespace quorel
