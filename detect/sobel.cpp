#include "detect/sobel.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "detect/simd_clones.h"
#include "quorel/error.h"

namespace quorel {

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
    if (!kernel.setSize(size, 1)) raiseError("sobel: kernel allocation failed");
    const std::vector<int> c = sobelCoefficients(size, order);
    const double scale = normalize ? 1.0 / static_cast<double>(int64_t{1} << (size - order - 1)) : 1.0;
    const T factor = static_cast<T>(scale);  // truncates to 0 or 1 for short
    for (int k = 0; k < size; ++k)
      kernel.dataPtr()[k] = normalize ? static_cast<T>(static_cast<T>(c[k]) * factor) : static_cast<T>(c[k]);
  };
  fill(kx, sizeX, dx);
  fill(ky, sizeY, dy);
}

// out[i] := k0 a[i] + k1 b[i] + k2 c[i] for i < n, formed as the general
// filter below forms its sums (from zero, term by term in Acc), stored as
// the image type T and kept as Out.
template <class T, class Acc, class In, class Out>
inline void weightedRows(Acc k0, Acc k1, Acc k2, const In* __restrict a, const In* __restrict b,
                         const In* __restrict c, Out* __restrict out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    Acc sum{};
    sum += k0 * static_cast<Acc>(a[i]);
    sum += k1 * static_cast<Acc>(b[i]);
    sum += k2 * static_cast<Acc>(c[i]);
    out[i] = static_cast<Out>(static_cast<T>(sum));
  }
}

// The smoothing kernel 1 2 1 is summed in the general loop's type. The
// difference kernel -1 0 1 rounds only at its last step (the other steps
// add exact zeros), and a float sum rounds there exactly as a double sum
// stored as float does: float gives the same bits at twice the vector width.
template <class T>
using DifferenceSum = std::conditional_t<std::is_same_v<T, float>, float, SobelSum<T>>;

// gx (row pass -1 0 1, column pass 1 2 1) and gy (1 2 1, then -1 0 1) in
// one sweep, with the border band of the general loop. Every source row is
// read once for both row passes and widened once for the smoothing; the
// three latest row-pass rows of each wait in a ring for the column passes,
// gx's already widened.
template <class T>
void sobelPair3(const cImage<T>& src, cImage<T>& gx, cImage<T>& gy, SobelRows<T>& work) {
  using Smooth = SobelSum<T>;
  using Difference = DifferenceSum<T>;
  const Smooth s0 = 1, s1 = 2, s2 = 1;
  const Difference d0 = -1, d1 = 0, d2 = 1;
  constexpr int32_t kLength = 3;
  assert(src.isValid());
  assert(&src != &gx && &src != &gy && &gx != &gy);
  const int32_t rows = src.height(), cols = src.width();
  if (!gx.create(rows, cols) || !gy.create(rows, cols)) raiseError("sepFilter: allocation failed");
  const auto step = static_cast<std::size_t>(cols);
  work.sums.resize((kLength + 1) * step);  // the widened source row, then the ring of gx's rows
  work.values.resize(kLength * step);      // the ring of gy's rows
  Smooth* const wide = work.sums.data();
  auto differenceRow = [&](int32_t row) { return wide + static_cast<std::size_t>(1 + row % kLength) * step; };
  auto smoothRow = [&](int32_t row) { return work.values.data() + static_cast<std::size_t>(row % kLength) * step; };

  // The row pass covers columns [first, last); the band keeps the source.
  const int32_t first = std::min(kLength, cols), last = std::max(first, cols - kLength);
  auto rowPass = [&](int32_t row) {
    const T* in = src[row];
    Smooth* difference = differenceRow(row);
    T* smooth = smoothRow(row);
    for (int32_t c = 0; c < cols; ++c) wide[c] = static_cast<Smooth>(in[c]);
    auto keepSource = [&](int32_t from, int32_t to) {
      std::copy(wide + from, wide + to, difference + from);
      std::copy(in + from, in + to, smooth + from);
    };
    keepSource(0, first);
    keepSource(last, cols);
    if (first == last) return;
    weightedRows<T>(d0, d1, d2, in + first - 1, in + first, in + first + 1, difference + first, last - first);
    weightedRows<T>(s0, s1, s2, wide + first - 1, wide + first, wide + first + 1, smooth + first, last - first);
  };
  // Rows without a column pass keep the row pass.
  auto keepRowPass = [&](int32_t row) {
    std::copy(differenceRow(row), differenceRow(row) + cols, gx[row]);
    std::copy(smoothRow(row), smoothRow(row) + cols, gy[row]);
  };
  if (kLength >= rows - kLength) {
    for (int32_t row = 0; row < rows; ++row) {
      rowPass(row);
      keepRowPass(row);
    }
    return;
  }
  rowPass(0);
  for (int32_t row = 0; row < rows; ++row) {
    if (row + 1 < rows) rowPass(row + 1);
    if (row < kLength || row >= rows - kLength) {
      keepRowPass(row);
      continue;
    }
    weightedRows<T>(s0, s1, s2, differenceRow(row - 1), differenceRow(row), differenceRow(row + 1), gx[row], cols);
    weightedRows<T>(d0, d1, d2, smoothRow(row - 1), smoothRow(row), smoothRow(row + 1), gy[row], cols);
  }
}

template <class T>
void separableFilter(const cImage<T>& src, cImage<T>& dst, const cImage<T>& kx, const cImage<T>& ky,
                     cImage<T>& savedRows) {
  assert(src.isValid() && kx.isValid() && ky.isValid());
  assert(&src != &dst);
  using Acc = SobelSum<T>;
  const int32_t rows = src.height(), cols = src.width();
  if (!dst.create(rows, cols)) raiseError("sepFilter: allocation failed");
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
  if (!savedRows.create(lengthY, cols)) raiseError("sepFilter: allocation failed");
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

template <class T>
void derivative(const cImage<T>& src, cImage<T>& dst, int dx, int dy, int ksize, cImage<T>& scratch) {
  cImage<T> kx, ky;
  buildKernels(kx, ky, dx, dy, ksize, false);
  separableFilter(src, dst, kx, ky, scratch);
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
  separableFilter(src, dst, kx, ky, scratch);
}

void sepFilter16(const cImage<short>& src, cImage<short>& dst, const cImage<short>& kx, const cImage<short>& ky) {
  cImage<short> scratch;
  separableFilter(src, dst, kx, ky, scratch);
}

void sobelDerivative(const cImage<float>& src, cImage<float>& dst, int dx, int dy, int ksize) {
  cImage<float> scratch;
  derivative(src, dst, dx, dy, ksize, scratch);
}

void sobelDerivative16(const cImage<short>& src, cImage<short>& dst, int dx, int dy, int ksize) {
  cImage<short> scratch;
  derivative(src, dst, dx, dy, ksize, scratch);
}

QUOREL_SIMD_CLONES void sobelGradients(const cImage<float>& src, cImage<float>& gx, cImage<float>& gy,
                                   SobelRows<float>& scratch) {
  sobelPair3(src, gx, gy, scratch);
}

void sobelGradients16(const cImage<short>& src, cImage<short>& gx, cImage<short>& gy, SobelRows<short>& scratch) {
  sobelPair3(src, gx, gy, scratch);
}

void sobelDerivative(const cImage<float>& src, cImage<float>& dst, int dx, int dy, int ksize, cImage<float>& scratch) {
  derivative(src, dst, dx, dy, ksize, scratch);
}

void sobelDerivative16(const cImage<short>& src, cImage<short>& dst, int dx, int dy, int ksize,
                       cImage<short>& scratch) {
  derivative(src, dst, dx, dy, ksize, scratch);
}

}  // namespace quorel
