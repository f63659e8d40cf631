#pragma once
// Canny edge maps: Sobel gradients (aperture 3, 5 or 7, with the border band
// of sepFilter), L1 magnitude truncated to integers, non-maximum suppression
// in four sectors (tan 22.5 degrees in 15-bit fixed point), and hysteresis
// from strong seeds through a three-state map with an explicit stack.
//
// Thresholds are ordered (the smaller is low) and floored to integers. A pixel
// with magnitude <= low is never an edge; a local maximum above high seeds an
// edge; maxima between the two become edge pixels when 8-connected to a seed.
// Ties: along a row or column a maximum must beat the neighbour before it
// (left / above) strictly and at least equal the one after it; diagonally it
// must beat both strictly.
//
// dst must already have src's size and receives 255 for edge pixels and 0
// elsewhere. Preconditions (asserted): an odd aperture in 3..7, a src with
// data and a dst of its size. Errors (thrown C strings): "canny: threshold is
// not a number"; "canny: allocation failed".

#include <cstdint>
#include <vector>

#include "detect/image.h"
#include "detect/sobel.h"

namespace quorel {

// Work buffers kept by a caller that runs the detector on frame after frame,
// so that no call allocates (fresh large blocks cost page faults and zeroing).
template <class T>
struct CannyWork {
  cImage<T> gx, gy, scratch;
  SobelRows<T> sobelRows;
  std::vector<int32_t> magnitudeRows;
  std::vector<uint8_t> stateMap;
  std::vector<uint8_t*> stack;
};

void canny(const cImage<float>& src, cImage<float>& dst, double low, double high, int aperture);
void canny(const cImage<float>& src, cImage<float>& dst, double low, double high, int aperture, CannyWork<float>& work);
// canny in two halves, so that searches of one image at other thresholds
// share its gradients: cannyGradients leaves src's Sobel gradients in work;
// cannyFromGradients makes the edge map of the gradients work holds (dst of
// their size, asserted), exactly as canny of their source would.
void cannyGradients(const cImage<float>& src, int aperture, CannyWork<float>& work);
void cannyFromGradients(cImage<float>& dst, double low, double high, CannyWork<float>& work);
// The same search without writing an edge map: its edges stay in work, for
// cannyEdgeColumns (a caller that keeps its own map updates only the pixels
// that change).
void cannyFromGradients(double low, double high, CannyWork<float>& work);
// The edge pixels of the last edge map made with work (asserted: one was
// made), read from its states rather than by scanning the map: row r's
// columns, ascending, are columns[rowStart[r] .. rowStart[r + 1]).
void cannyEdgeColumns(const CannyWork<float>& work, std::vector<int>& rowStart, std::vector<int>& columns);
// The same on 16-bit images: gradients are 16-bit (sums wrap), magnitudes
// |gx| + |gy| of those values.
void canny16(const cImage<short>& src, cImage<short>& dst, double low, double high, int aperture);
void canny16(const cImage<short>& src, cImage<short>& dst, double low, double high, int aperture,
             CannyWork<short>& work);

}  // namespace quorel
