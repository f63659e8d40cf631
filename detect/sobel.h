#pragma once
// Sobel kernels and the separable filter under the Canny detector, in a float
// and a 16-bit variant. A kernel is a cImage of K rows and one column; its
// element k is applied at offset k - (K - 1) / 2, as a correlation (not
// mirrored): the kernel -1, 0, 1 gives src(c + 1) - src(c - 1).
//
// Border band: the filters leave a band K pixels wide (not the kernel
// radius) at each side only partly filtered. Rows K .. H-K-1 x columns
// K .. W-K-1 hold the full separable filter; the K top and bottom rows hold
// only the row pass, the K left and right columns only the column pass of the
// source values, and the four K x K corners the source values.
//
// Preconditions (asserted; callers pass constants): an odd kernel size of at
// most 31; derivative orders that are not negative, not both 0 and below the
// kernel size; images and kernels with data, source and destination apart.
// Errors (thrown C strings): "sobel: kernel allocation failed",
// "sepFilter: allocation failed".

#include <cstdint>
#include <type_traits>
#include <vector>

#include "detect/image.h"

namespace quorel {

// The type sums are formed in: double for float images; uint32 for 16-bit
// ones, whose modular arithmetic gives the wrapped 16-bit sum without
// signed overflow.
template <class T>
using SobelSum = std::conditional_t<std::is_same_v<T, float>, double, uint32_t>;

// kx, ky := the Sobel pair for derivative orders dx (along rows) and dy (along
// columns) of size ksize (ksize 1 means 3 along a differentiated axis). With
// normalize each kernel is scaled by 1 / 2^(K - order - 1).
void sobelKernels(cImage<float>& kx, cImage<float>& ky, int dx, int dy, int ksize, bool normalize);
// The same in 16 bits: the scale factor is truncated to an integer, so
// normalising leaves zeros unless K - order - 1 = 0.
void sobelKernels16(cImage<short>& kx, cImage<short>& ky, int dx, int dy, int ksize, bool normalize);

// dst := src filtered along the rows with kx, then along the columns with ky,
// inside the border band above; dst is resized to src. Sums are formed in
// double and stored as float. src and dst must be different images.
void sepFilter(const cImage<float>& src, cImage<float>& dst, const cImage<float>& kx, const cImage<float>& ky);
// The same in 16 bits: sums wrap modulo 2^16 when stored.
void sepFilter16(const cImage<short>& src, cImage<short>& dst, const cImage<short>& kx, const cImage<short>& ky);

// dst := src filtered with the unscaled Sobel kernels of orders (dx, dy).
void sobelDerivative(const cImage<float>& src, cImage<float>& dst, int dx, int dy, int ksize);
void sobelDerivative16(const cImage<short>& src, cImage<short>& dst, int dx, int dy, int ksize);
// The same with a caller-kept work image (resized as needed), so that a loop
// over frames allocates nothing.
void sobelDerivative(const cImage<float>& src, cImage<float>& dst, int dx, int dy, int ksize, cImage<float>& scratch);
void sobelDerivative16(const cImage<short>& src, cImage<short>& dst, int dx, int dy, int ksize, cImage<short>& scratch);

// Work rows of sobelGradients, kept by a caller that runs it on frame after
// frame so that no call allocates.
template <class T>
struct SobelRows {
  std::vector<SobelSum<T>> sums;
  std::vector<T> values;
};

// gx := sobelDerivative(src, 1, 0, 3) and gy := sobelDerivative(src, 0, 1, 3),
// bit for bit, in one sweep that shares the loads: the gradients of the
// Canny aperture. gx and gy are resized to src; the three images must be
// apart.
void sobelGradients(const cImage<float>& src, cImage<float>& gx, cImage<float>& gy, SobelRows<float>& scratch);
void sobelGradients16(const cImage<short>& src, cImage<short>& gx, cImage<short>& gy, SobelRows<short>& scratch);

}  // namespace quorel
