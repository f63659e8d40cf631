#pragma once
// cImage<T>: the plain 2-D image of the detection code, also used as a
// one-column filter kernel and as a vote table. Instantiated for float, int,
// short and unsigned short.
//
// Layout: row-major without gaps; element (row r, column c) is
// data[r * width + c]; row 0 is the top row of a camera frame. Sizes are given
// as (rows, cols) and addresses as (row, column), except operator()(x, y).
// Elements start on a 32-byte boundary (alignedAlloc), so plain loops
// vectorise.
//
// Ownership: an image owns its buffer; images are passed by reference or
// moved, never copied. Operations that read elements do
// nothing (and report false, or 0) on an image without data. Allocation
// failure never throws: setSize / create / transpose / flipVertical report
// false. A request above kMaxImageElements counts as an allocation failure,
// so sizes taken from untrusted headers cannot exhaust memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "quorel/aligned_alloc.h"

namespace quorel {

// 64 Mi elements: far above any camera frame, far below the machine's memory.
inline constexpr int64_t kMaxImageElements = int64_t{1} << 26;

template <class T>
class cImage {
 public:
  cImage() = default;
  cImage(int32_t rows, int32_t cols) { setSize(rows, cols); }
  // rows x cols, then rows * cols elements copied from src when sizing worked.
  cImage(int32_t rows, int32_t cols, const T* src) {
    if (setSize(rows, cols) && data_ != nullptr) std::memcpy(data_, src, byteSize());
  }
  ~cImage() { release(); }
  cImage(const cImage&) = delete;
  cImage& operator=(const cImage&) = delete;
  // Moving hands the buffer over; the source is left empty.
  cImage(cImage&& other) noexcept { swap(other); }
  cImage& operator=(cImage&& other) noexcept {
    if (this != &other) {
      release();
      width_ = height_ = 0;
      swap(other);
    }
    return *this;
  }
  void swap(cImage& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
  }

  void release() noexcept {
    alignedFree(data_);
    data_ = nullptr;
  }

  // Resizes to rows x cols and sets every element to 0. An unchanged size keeps
  // the buffer. Negative or oversized requests and heap refusals give false and
  // leave no data (width and height then still hold the request).
  bool setSize(int32_t rows, int32_t cols) {
    if (cols != width_ || rows != height_ || data_ == nullptr) return reallocate(rows, cols);  // comes zero-filled
    fill(T{});
    return true;
  }

  // Like setSize, but an unchanged size keeps buffer and contents.
  bool create(int32_t rows, int32_t cols) {
    if (cols == width_ && rows == height_ && data_ != nullptr) return true;
    return reallocate(rows, cols);  // a new buffer comes zero-filled
  }

  bool isValid() const { return data_ != nullptr; }

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  T* dataPtr() const { return data_; }
  int64_t size() const { return int64_t{width_} * height_; }
  int64_t count() const { return size(); }
  std::size_t byteSize() const { return static_cast<std::size_t>(size()) * sizeof(T); }
  T* address(int32_t row, int32_t col) const { return data_ + std::ptrdiff_t{row} * width_ + col; }
  T* operator()(int32_t x, int32_t y) const { return address(y, x); }
  T* operator[](int32_t row) const { return address(row, 0); }
  // Both indices wrap; right for indices down to minus four times the size.
  T* addressWrapped(int32_t row, int32_t col) const {
    return address((row + 4 * height_) % height_, (col + 4 * width_) % width_);
  }
  // Only the row wraps; right down to minus the height.
  T* addressWrapRow(int32_t row, int32_t col) const { return address((row + height_) % height_, col); }

  T maxValue() const { return data_ == nullptr || size() == 0 ? T{} : *std::max_element(begin(), end()); }
  T minValue() const { return data_ == nullptr || size() == 0 ? T{} : *std::min_element(begin(), end()); }
  T sum() const {
    T total{};
    if (data_ != nullptr)
      for (const T* p = begin(); p != end(); ++p) total = static_cast<T>(total + *p);
    return total;
  }

  cImage& operator=(T value) {
    return apply([value](T&) { return value; });
  }
  cImage& operator+=(T value) {
    return apply([value](T& e) { return static_cast<T>(e + value); });
  }
  cImage& operator-=(T value) {
    return apply([value](T& e) { return static_cast<T>(e - value); });
  }
  cImage& operator*=(T value) {
    return apply([value](T& e) { return static_cast<T>(e * value); });
  }
  // Integer images divided by 0 stay unchanged rather than trap.
  cImage& operator/=(T value) {
    if constexpr (std::is_integral_v<T>)
      if (value == 0) return *this;
    return apply([value](T& e) { return static_cast<T>(e / value); });
  }
  // Element-wise in memory order, only when both hold data and the element
  // counts agree (shapes are not compared); otherwise nothing happens.
  cImage& operator+=(const cImage& o) {
    return combine(o, [](T a, T b) { return static_cast<T>(a + b); });
  }
  cImage& operator-=(const cImage& o) {
    return combine(o, [](T a, T b) { return static_cast<T>(a - b); });
  }
  cImage& operator*=(const cImage& o) {
    return combine(o, [](T a, T b) { return static_cast<T>(a * b); });
  }

  // Element (r, c) moves to (c, r); width and height exchange. Copies in
  // 8 x 8 tiles through a new buffer for cache locality.
  bool transpose() {
    if (data_ == nullptr) return false;
    T* target = static_cast<T*>(alignedAlloc(byteSize()));
    if (target == nullptr) return false;
    constexpr int32_t kTile = 8;
    const int32_t rows = height_, cols = width_;
    for (int32_t r0 = 0; r0 < rows; r0 += kTile) {
      const int32_t r1 = std::min(r0 + kTile, rows);
      for (int32_t c0 = 0; c0 < cols; c0 += kTile) {
        const int32_t c1 = std::min(c0 + kTile, cols);
        for (int32_t r = r0; r < r1; ++r)
          for (int32_t c = c0; c < c1; ++c) target[std::ptrdiff_t{c} * rows + r] = data_[std::ptrdiff_t{r} * cols + c];
      }
    }
    alignedFree(data_);
    data_ = target;
    std::swap(width_, height_);
    return true;
  }

  // Rows r and height-1-r exchange.
  bool flipVertical() {
    if (data_ == nullptr) return false;
    for (int32_t r = 0; r < height_ / 2; ++r)
      std::swap_ranges(address(r, 0), address(r, width_), address(height_ - 1 - r, 0));
    return true;
  }

  // Every row reversed in place.
  bool mirrorRows() {
    if (data_ == nullptr) return false;
    for (int32_t r = 0; r < height_; ++r) std::reverse(address(r, 0), address(r, width_));
    return true;
  }

  // Further geometry, filters and saves (image_ops.h, image_files.cpp). Each
  // returns false, and changes nothing, when the image (or src) holds no data
  // or a buffer cannot be had. src may be this image itself.
  //
  // Quarter turn clockwise: new element (i, j) = old (height-1-j, i).
  bool rotate90();
  bool rotate180();
  // Quarter turn counter-clockwise: new element (i, j) = old (j, width-1-i).
  bool rotate270();
  // In every row element c := old element (c + k) mod width, for any k.
  bool rotateRows(int32_t k);
  // Element c of every row exchanges with c + width/2 for c < width/2 (an odd
  // last column stays); swapHalvesV does the same with rows.
  bool swapHalvesH();
  bool swapHalvesV();
  // src.height rows by src.width + src.height columns, zero except row r of
  // src copied to row r from column r on.
  bool skewFrom(const cImage& src);
  // The inverse: src.height rows by src.width - src.height columns, element
  // (r, c) = src (r, r + c); false when src is narrower than high.
  bool unskewFrom(const cImage& src);
  // Elements outside a circle of `radius` about (width/2, height/2) := value.
  // Per row i, with d = height/2 - i, t = radius^2 - d^2 and h = sqrt(t) - 0.5
  // (0 when t <= 0): columns below trunc(width/2 - h) and from
  // trunc(width/2 + h) on are set, so a row with t <= 0 is set whole and the
  // last column always.
  bool maskOutsideCircle(double radius, T value);
  // Running mean of src along every row over windows of 2r + 1 columns:
  // column c in r+1 .. width-1-r gets the mean of columns c-r .. c+r; columns
  // 0 .. r and width-r .. width-1 keep src's values, and so does a whole row
  // when the window is wider than the row (or r <= 0). Integer images get the
  // integer mean (truncated).
  bool boxFilterRowsFrom(const cImage& src, int32_t r);
  // The same mean along every column.
  bool boxFilterFrom(const cImage& src, int32_t r);

  // Saves through AtomicFile: true when the file holds the image, false when
  // there is no data (no file is made) or writing failed (an older file of
  // that name stays as it was).
  //
  // ASCII grey map "P2", the file name as its comment, maxval 32000; each
  // element written as " v ", no line breaks between rows. scale: v =
  // (x - min) * 32000 / (max - min), 0 for a flat image; else v = x + 16000;
  // truncated toward zero and held to 0 .. 32000.
  bool savePGM(const std::string& fileName, bool scale) const;
  // One line per row, every element in six significant digits and " ".
  bool saveText(const std::string& fileName) const;
  // Every element as a 32-bit float, little-endian, no header.
  bool saveRaw32(const std::string& fileName) const;
  // Every element rounded half up and held to -32768 .. 32767, written as a
  // big-endian 16-bit signed value (NaN as 0), no header.
  bool saveRaw16(const std::string& fileName) const;

 private:
  T* begin() const { return data_; }
  T* end() const { return data_ + size(); }

  bool reallocate(int32_t rows, int32_t cols) {
    release();
    width_ = cols;
    height_ = rows;
    if (rows < 0 || cols < 0 || int64_t{rows} * cols > kMaxImageElements) return false;
    data_ = static_cast<T*>(alignedAlloc(byteSize()));
    return data_ != nullptr;
  }

  void fill(T value) {
    if (data_ != nullptr) std::fill(begin(), end(), value);
  }

  template <class F>
  cImage& apply(F f) {
    if (data_ != nullptr)
      for (T* p = begin(); p != end(); ++p) *p = f(*p);
    return *this;
  }

  template <class F>
  cImage& combine(const cImage& o, F f) {
    if (data_ == nullptr || o.data_ == nullptr || o.size() != size()) return *this;
    const T* q = o.begin();
    for (T* p = begin(); p != end(); ++p, ++q) *p = f(*p, *q);
    return *this;
  }

  T* data_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace quorel

#include "detect/image_ops.h"  // the definitions of the further geometry and filters
