#pragma once
// A cube of side^3 voxel values (flags, shares) and the separable filters the
// hull's surface runs over it: dilation, erosion and box sums.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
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
// from `start` in the order of the axis. Along y and z a whole row of x is
// combined at once, so that the work runs along memory.
template <class T, class Combine>
void separable(Grid<T>& grid, int32_t radius, T start, const Combine& combine) {
  const std::size_t n = static_cast<std::size_t>(grid.side);
  const std::size_t r = static_cast<std::size_t>(std::max(0, radius));
  T* cells = grid.cells.data();
  std::vector<T> copy(n * n);
  // The lines along x lie in memory one after the other.
  for (std::size_t line = 0; line < n * n; ++line) {
    T* at = cells + line * n;
    std::copy(at, at + n, copy.begin());
    for (std::size_t t = 0; t < n; ++t) {
      T value = start;
      for (std::size_t d = t > r ? t - r : 0; d <= std::min(n - 1, t + r); ++d) value = combine(value, copy[d]);
      at[t] = value;
    }
  }
  // Along y (rows n apart, planes n^2 apart) and along z (rows n^2 apart).
  for (const auto& [rowStep, planeStep] : {std::pair{n, n * n}, std::pair{n * n, n}})
    for (std::size_t plane = 0; plane < n; ++plane) {
      T* base = cells + plane * planeStep;
      for (std::size_t t = 0; t < n; ++t) std::copy(base + t * rowStep, base + t * rowStep + n, copy.begin() + t * n);
      for (std::size_t t = 0; t < n; ++t) {
        T* out = base + t * rowStep;
        std::fill(out, out + n, start);
        for (std::size_t d = t > r ? t - r : 0; d <= std::min(n - 1, t + r); ++d) {
          const T* in = copy.data() + d * n;
          for (std::size_t i = 0; i < n; ++i) out[i] = combine(out[i], in[i]);
        }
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
