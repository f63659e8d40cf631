#include "detect/sobel.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "quorel/error.h"

namespace {

constexpr int kMaxKernelSize = 31;

// Coefficients of (1 + z)^(K-1-n) (z - 1)^n in ascending powers.
std::vector<int> sobelCoefficients(int size, int order) {
  std::vector<int> a(static_cast<std::size_t>(size) + 1, 0);
  a[0] = 1;
  for (int pass = 0; pass < size - 1 - order; ++pass)
    for (int i = size - 1; i >= 1; --i) a[i] += a[i - 1];
  for (int pass = 0; pass < order; ++pass) {
    for (int i = size - 1; i >= 1; --i) a[i] = a[i - 1] - a[i];
    a[0] = -a[0];
  }
  a.resize(static_cast<std::size_t>(size));
  return a;
}

template <class T>
void buildKernels(cImage<T>& kx, cImage<T>& ky, int dx, int dy, int ksize, bool normalize) {
  assert(ksize % 2 == 1 && ksize <= kMaxKernelSize && ksize >= 1);
  assert(dx >= 0 && dy >= 0 && dx + dy > 0);
  const int sizeX = (ksize == 1 && dx > 0) ? 3 : ksize;
  const int sizeY = (ksize == 1 && dy > 0) ? 3 : ksize;
  assert(sizeX > dx && sizeY > dy);

  auto fill = [normalize](cImage<T>& kernel, int size, int order) {
    if (!kernel.setSize(size, 1)) throw "sobel: kernel allocation failed";
    const std::vector<int> c = sobelCoefficients(size, order);
    const double scale = normalize ? 1.0 / static_cast<double>(int64_t{1} << (size - order - 1)) : 1.0;
    const T factor = static_cast<T>(scale);  // truncates to 0 or 1 for short
    for (int k = 0; k < size; ++k)
      kernel.dataPtr()[k] = normalize ? static_cast<T>(static_cast<T>(c[k]) * factor) : static_cast<T>(c[k]);
  };
  fill(kx, sizeX, dx);
  fill(ky, sizeY, dy);
}

// Acc is the sum type: double for float images; uint32 for 16-bit ones, whose
// modular arithmetic gives the wrapped 16-bit sum without signed overflow.
template <class T, class Acc>
void separableFilter(const cImage<T>& src, cImage<T>& dst, const cImage<T>& kx, const cImage<T>& ky,
                     cImage<T>& savedRows) {
  assert(src.isValid() && kx.isValid() && ky.isValid());
  assert(&src != &dst);
  const int32_t rows = src.height(), cols = src.width();
  if (!dst.create(rows, cols)) throw "sepFilter: allocation failed";

  std::vector<Acc> acc(static_cast<std::size_t>(cols));
  const int32_t lengthX = static_cast<int32_t>(kx.size()), radiusX = (lengthX - 1) / 2;
  // The row pass covers columns [first, last); the band keeps the source.
  const int32_t first = std::min(lengthX, cols), last = std::max(first, cols - lengthX);
  for (int32_t row = 0; row < rows; ++row) {
    const T* in = src[row];
    T* out = dst[row];
    std::copy(in, in + first, out);
    std::copy(in + last, in + cols, out + last);
    std::fill(acc.begin() + first, acc.begin() + last, Acc{});
    for (int32_t k = 0; k < lengthX; ++k) {
      const Acc weight = static_cast<Acc>(kx.dataPtr()[k]);
      const T* shifted = in - radiusX + k;
      for (int32_t c = first; c < last; ++c) acc[c] += weight * static_cast<Acc>(shifted[c]);
    }
    for (int32_t c = first; c < last; ++c) out[c] = static_cast<T>(acc[c]);
  }

  // Column pass in place over every column. Row q of the row pass, once
  // overwritten, is read from savedRows slot q % lengthY; the slots hold the
  // last lengthY rows, more than a window reaches back.
  const int32_t lengthY = static_cast<int32_t>(ky.size()), radiusY = (lengthY - 1) / 2;
  if (lengthY >= rows - lengthY) return;
  if (!savedRows.create(lengthY, cols)) throw "sepFilter: allocation failed";
  for (int32_t row = lengthY; row < rows - lengthY; ++row) {
    std::fill(acc.begin(), acc.end(), Acc{});
    for (int32_t k = 0; k < lengthY; ++k) {
      const Acc weight = static_cast<Acc>(ky.dataPtr()[k]);
      const int32_t q = row - radiusY + k;
      const T* in = (q < row && q >= lengthY) ? savedRows[q % lengthY] : dst[q];
      for (int32_t c = 0; c < cols; ++c) acc[c] += weight * static_cast<Acc>(in[c]);
    }
    T* out = dst[row];
    std::copy(out, out + cols, savedRows[row % lengthY]);
    for (int32_t c = 0; c < cols; ++c) out[c] = static_cast<T>(acc[c]);
  }
}

template <class T, class Acc>
void derivative(const cImage<T>& src, cImage<T>& dst, int dx, int dy, int ksize, cImage<T>& scratch) {
  cImage<T> kx, ky;
  buildKernels(kx, ky, dx, dy, ksize, false);
  separableFilter<T, Acc>(src, dst, kx, ky, scratch);
}

}  // namespace

void sobelKernels(cImage<float>& kx, cImage<float>& ky, int dx, int dy, int ksize, bool normalize) {
  buildKernels(kx, ky, dx, dy, ksize, normalize);
}

void sobelKernels16(cImage<short>& kx, cImage<short>& ky, int dx, int dy, int ksize, bool normalize) {
  buildKernels(kx, ky, dx, dy, ksize, normalize);
}

void sepFilter(const cImage<float>& src, cImage<float>& dst, const cImage<float>& kx, const cImage<float>& ky) {
  cImage<float> scratch;
  separableFilter<float, double>(src, dst, kx, ky, scratch);
}

void sepFilter16(const cImage<short>& src, cImage<short>& dst, const cImage<short>& kx, const cImage<short>& ky) {
  cImage<short> scratch;
  separableFilter<short, uint32_t>(src, dst, kx, ky, scratch);
}

void sobelDerivative(const cImage<float>& src, cImage<float>& dst, int dx, int dy, int ksize) {
  cImage<float> scratch;
  derivative<float, double>(src, dst, dx, dy, ksize, scratch);
}

void sobelDerivative16(const cImage<short>& src, cImage<short>& dst, int dx, int dy, int ksize) {
  cImage<short> scratch;
  derivative<short, uint32_t>(src, dst, dx, dy, ksize, scratch);
}

void sobelDerivative(const cImage<float>& src, cImage<float>& dst, int dx, int dy, int ksize, cImage<float>& scratch) {
  derivative<float, double>(src, dst, dx, dy, ksize, scratch);
}

void sobelDerivative16(const cImage<short>& src, cImage<short>& dst, int dx, int dy, int ksize,
                       cImage<short>& scratch) {
  derivative<short, uint32_t>(src, dst, dx, dy, ksize, scratch);
}
