#pragma once
// The less used geometry and filters of cImage (declared and documented in
// image.h, which includes this file at its end).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "detect/image.h"

namespace quorel {

// Transpose first: it is the step that may fail, and mirroring cannot, so a
// failed turn leaves the image as it was.
template <class T>
bool cImage<T>::rotate90() {
  return transpose() && mirrorRows();
}

template <class T>
bool cImage<T>::rotate180() {
  return mirrorRows() && flipVertical();
}

template <class T>
bool cImage<T>::rotate270() {
  return transpose() && flipVertical();
}

// A true rotation of every row: a sweep that copies in place would read the
// wrapped entries after the same sweep had already overwritten them.
template <class T>
bool cImage<T>::rotateRows(int32_t k) {
  if (data_ == nullptr) return false;
  if (width_ == 0) return true;
  const int32_t shift = (k % width_ + width_) % width_;
  for (int32_t r = 0; r < height_; ++r) std::rotate(address(r, 0), address(r, shift), address(r, width_));
  return true;
}

template <class T>
bool cImage<T>::swapHalvesH() {
  if (data_ == nullptr) return false;
  const int32_t half = width_ / 2;
  for (int32_t r = 0; r < height_; ++r) std::swap_ranges(address(r, 0), address(r, half), address(r, half));
  return true;
}

template <class T>
bool cImage<T>::swapHalvesV() {
  if (data_ == nullptr) return false;
  const int32_t half = height_ / 2;
  std::swap_ranges(address(0, 0), address(half, 0), address(half, 0));
  return true;
}

template <class T>
bool cImage<T>::skewFrom(const cImage& src) {
  if (src.data_ == nullptr) return false;
  if (this == &src) {
    cImage skewed;
    if (!skewed.skewFrom(src)) return false;
    *this = std::move(skewed);
    return true;
  }
  // setSize, not create: cells no source row covers must be 0, never what an
  // earlier image of the same element count left there.
  if (!setSize(src.height_, src.width_ + src.height_)) return false;
  for (int32_t r = 0; r < src.height_; ++r) std::copy_n(src.address(r, 0), src.width_, address(r, r));
  return true;
}

template <class T>
bool cImage<T>::unskewFrom(const cImage& src) {
  if (src.data_ == nullptr || src.width_ < src.height_) return false;
  if (this == &src) {
    cImage straight;
    if (!straight.unskewFrom(src)) return false;
    *this = std::move(straight);
    return true;
  }
  if (!create(src.height_, src.width_ - src.height_)) return false;
  for (int32_t r = 0; r < height_; ++r) std::copy_n(src.address(r, r), width_, address(r, 0));
  return true;
}

template <class T>
bool cImage<T>::maskOutsideCircle(double radius, T value) {
  if (data_ == nullptr) return false;
  const int32_t middle = width_ / 2;
  // Held inside -1 .. width before the conversion, so that a huge or
  // infinite radius cannot overflow the column index.
  const auto column = [this](double x) { return static_cast<int32_t>(std::clamp(x, -1.0, double(width_))); };
  for (int32_t i = 0; i < height_ && width_ > 0; ++i) {
    const double d = height_ / 2 - i;
    const float t = static_cast<float>(radius * radius - d * d);
    const float h = t > 0 ? std::sqrt(t) - 0.5f : 0.0f;
    const int32_t left = std::max(0, column(middle - double(h)));
    const int32_t right = std::min(width_ - 1, column(middle + double(h)));
    std::fill(address(i, 0), address(i, left), value);
    std::fill(address(i, right), address(i, width_), value);
  }
  return true;
}

template <class T>
bool cImage<T>::boxFilterRowsFrom(const cImage& src, int32_t r) {
  if (src.data_ == nullptr) return false;
  if (this == &src) {
    cImage filtered;
    if (!filtered.boxFilterRowsFrom(src, r)) return false;
    *this = std::move(filtered);
    return true;
  }
  if (!create(src.height_, src.width_)) return false;
  // Sums wider than T: a 16-bit image's window sum must not wrap.
  using Sum = std::conditional_t<std::is_floating_point_v<T>, double, int64_t>;
  const int64_t n = 2 * int64_t{r} + 1;
  for (int32_t row = 0; row < height_; ++row) {
    const T* in = src.address(row, 0);
    T* out = address(row, 0);
    std::copy_n(in, width_, out);
    // A window wider than the row has no complete position; r = 0 is the copy.
    if (r <= 0 || n > width_) continue;
    Sum s = 0;
    for (int64_t k = 0; k < n; ++k) s += in[k];
    for (int64_t k = n; k < width_; ++k) {
      s += Sum{in[k]} - Sum{in[k - n]};
      out[k - r] = static_cast<T>(s / static_cast<Sum>(n));
    }
  }
  return true;
}

template <class T>
bool cImage<T>::boxFilterFrom(const cImage& src, int32_t r) {
  if (src.data_ == nullptr) return false;
  cImage columns(src.height_, src.width_, src.data_);
  cImage filtered;
  if (!columns.isValid() || !columns.transpose() || !filtered.boxFilterRowsFrom(columns, r) || !filtered.transpose())
    return false;
  *this = std::move(filtered);
  return true;
}

}  // namespace quorel
