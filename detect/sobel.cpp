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

// The separable filter below for two kernels of 3, the Canny aperture of
// every frame, in one sweep: each row-pass row is formed once into a ring of
// three and the column pass reads it there. The sums are the general loop's,
// term for term and in the same order, so the results are identical.
template <class T, class Acc>
void separableFilter3(const cImage<T>& src, cImage<T>& dst, const cImage<T>& kx, const cImage<T>& ky,
                      cImage<T>& ring) {
  constexpr int32_t kLength = 3;
  const int32_t rows = src.height(), cols = src.width();
  const Acc x0 = static_cast<Acc>(kx.dataPtr()[0]), x1 = static_cast<Acc>(kx.dataPtr()[1]),
            x2 = static_cast<Acc>(kx.dataPtr()[2]);
  const Acc y0 = static_cast<Acc>(ky.dataPtr()[0]), y1 = static_cast<Acc>(ky.dataPtr()[1]),
            y2 = static_cast<Acc>(ky.dataPtr()[2]);
  const int32_t first = std::min(kLength, cols), last = std::max(first, cols - kLength);
  auto rowPass = [&](int32_t row, T* out) {
    const T* in = src[row];
    std::copy(in, in + first, out);
    std::copy(in + last, in + cols, out + last);
    for (int32_t c = first; c < last; ++c) {
      Acc sum{};
      sum += x0 * static_cast<Acc>(in[c - 1]);
      sum += x1 * static_cast<Acc>(in[c]);
      sum += x2 * static_cast<Acc>(in[c + 1]);
      out[c] = static_cast<T>(sum);
    }
  };
  const bool columnPass = kLength < rows - kLength;
  if (!columnPass) {
    for (int32_t row = 0; row < rows; ++row) rowPass(row, dst[row]);
    return;
  }
  if (!ring.create(kLength, cols)) throw "sepFilter: allocation failed";
  rowPass(0, ring[0]);
  for (int32_t row = 0; row < rows; ++row) {
    if (row + 1 < rows) rowPass(row + 1, ring[(row + 1) % kLength]);
    const T* here = ring[row % kLength];
    T* out = dst[row];
    if (row < kLength || row >= rows - kLength) {
      std::copy(here, here + cols, out);
      continue;
    }
    const T* above = ring[(row - 1) % kLength];
    const T* below = ring[(row + 1) % kLength];
    for (int32_t c = 0; c < cols; ++c) {
      Acc sum{};
      sum += y0 * static_cast<Acc>(above[c]);
      sum += y1 * static_cast<Acc>(here[c]);
      sum += y2 * static_cast<Acc>(below[c]);
      out[c] = static_cast<T>(sum);
    }
  }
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
  if (kx.size() == 3 && ky.size() == 3) {
    separableFilter3<T, Acc>(src, dst, kx, ky, savedRows);
    return;
  }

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
