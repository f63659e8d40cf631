#include "detect/canny.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "detect/sobel.h"
#include "quorel/error.h"

namespace quorel {

namespace {

enum MapState : uint8_t { kMayBeEdge = 0, kNoEdge = 1, kEdge = 2 };

// Rows of states are read eight at a time as one word, byte k holding the
// state of pixel k, so that the few pixels wanted are found without a
// branch per pixel.
static_assert(std::endian::native == std::endian::little, "byte k of a word must be its k-th byte in memory");
constexpr uint64_t kEveryByte = 0x0101010101010101u;

inline uint64_t eightStates(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// visit(k) for every byte k (ascending) of bits that has a bit set; bits
// holds at most one bit per byte.
template <class Visit>
inline void forEachByte(uint64_t bits, Visit visit) {
  for (; bits != 0; bits &= bits - 1) visit(std::countr_zero(bits) / 8);
}

constexpr int64_t kTan22 = 13573;  // tan(22.5 degrees) * 2^15, rounded

// Integer part of a gradient value; huge or NaN values saturate so that the
// conversion stays defined.
constexpr float kGradientLimit = 1.0e9f;
inline int32_t truncated(float v) {
  return static_cast<int32_t>(v < kGradientLimit ? (v > -kGradientLimit ? v : -kGradientLimit) : kGradientLimit);
}
inline int32_t truncated(short v) { return v; }
// The same for a value that is not negative (or NaN): one bound to check.
inline int32_t truncatedMagnitude(float v) { return static_cast<int32_t>(v < kGradientLimit ? v : kGradientLimit); }

int64_t flooredThreshold(double v) {
  if (std::isnan(v)) raiseError("canny: threshold is not a number");
  return static_cast<int64_t>(std::floor(std::clamp(v, -1.0e12, 1.0e12)));
}

template <class T>
void magnitudeRow(const T* gx, const T* gy, int32_t* out, int32_t cols) {
  for (int32_t j = 0; j < cols; ++j) {
    if constexpr (std::is_same_v<T, float>) {
      out[j] = truncatedMagnitude(std::fabs(gx[j]) + std::fabs(gy[j]));
    } else {
      const int32_t x = gx[j], y = gy[j];
      out[j] = (x < 0 ? -x : x) + (y < 0 ? -y : y);
    }
  }
}

// Marks row `row` of the map from the three magnitude rows around it.
template <class T>
void suppressRow(const T* gxRow, const T* gyRow, const int32_t* above, const int32_t* here, const int32_t* below,
                 uint8_t* map, std::ptrdiff_t mapStep, int32_t cols, int64_t low, int64_t high,
                 std::vector<uint8_t*>& stack) {
  // here/above/below are padded: magnitude of column j is at index j + 1.
  // A first plain pass marks every pixel at or below low (most of them);
  // only the others are visited.
  const int32_t lowest = static_cast<int32_t>(std::clamp<int64_t>(low, -1, INT32_MAX));  // magnitudes are >= 0
  for (int32_t j = 1; j <= cols; ++j) map[j] = here[j] > lowest ? kMayBeEdge : kNoEdge;
  map[0] = kNoEdge;
  map[cols + 1] = kNoEdge;
  // run: the pixel before was a maximum after a seed of this row, with no
  // pixel at or below low or off a maximum since.
  bool run = false;
  int32_t previous = -2;  // the last pixel visited
  auto visit = [&](int32_t j) {
    if (j != previous + 1) run = false;  // a pixel at or below low lies between
    previous = j;
    uint8_t& state = map[j + 1];
    const int32_t m = here[j + 1];
    const int64_t x = std::abs(int64_t{truncated(gxRow[j])});
    const int64_t y = std::abs(int64_t{truncated(gyRow[j])});
    const int s = ((gxRow[j] < 0) != (gyRow[j] < 0)) ? -1 : 1;
    const int64_t tg22 = x * kTan22, tg67 = tg22 + x * 65536, scaledY = y * 32768;
    bool isMaximum;
    if (scaledY < tg22)
      isMaximum = m > here[j] && m >= here[j + 2];
    else if (scaledY > tg67)
      isMaximum = m > above[j + 1] && m >= below[j + 1];
    else
      isMaximum = m > above[j + 1 - s] && m > below[j + 1 + s];
    if (!isMaximum) {
      state = kNoEdge;
      run = false;
    } else if (m > high && !run && map[j + 1 - mapStep] != kEdge) {
      state = kEdge;
      stack.push_back(&state);
      run = true;
    }
  };
  int32_t j = 0;
  for (; j + 8 <= cols; j += 8)  // states 0 and 1 only: kMayBeEdge bytes are those without the bit of kNoEdge
    forEachByte(~eightStates(map + j + 1) & kEveryByte * kNoEdge, [&](int k) { visit(j + k); });
  for (; j < cols; ++j)
    if (map[j + 1] == kMayBeEdge) visit(j);
}

template <class T>
void gradients(const cImage<T>& src, int aperture, CannyWork<T>& work) {
  assert(src.isValid());
  assert(aperture % 2 == 1 && aperture >= 3 && aperture <= 7);
  const int32_t rows = src.height(), cols = src.width();
  cImage<T>& gx = work.gx;
  cImage<T>& gy = work.gy;
  if (!gx.create(rows, cols) || !gy.create(rows, cols)) raiseError("canny: allocation failed");
  if (aperture == 3) {  // both in one sweep
    if constexpr (std::is_same_v<T, float>)
      sobelGradients(src, gx, gy, work.sobelRows);
    else
      sobelGradients16(src, gx, gy, work.sobelRows);
  } else if constexpr (std::is_same_v<T, float>) {
    sobelDerivative(src, gx, 1, 0, aperture, work.scratch);
    sobelDerivative(src, gy, 0, 1, aperture, work.scratch);
  } else {
    sobelDerivative16(src, gx, 1, 0, aperture, work.scratch);
    sobelDerivative16(src, gy, 0, 1, aperture, work.scratch);
  }
}

// Leaves the edges of the gradients work holds in its state map.
template <class T>
void markEdges(double low, double high, CannyWork<T>& work) {
  const cImage<T>& gx = work.gx;
  const cImage<T>& gy = work.gy;
  assert(gx.isValid());
  if (low > high) std::swap(low, high);
  const int32_t rows = gx.height(), cols = gx.width();
  const int64_t lowI = flooredThreshold(low), highI = flooredThreshold(high);

  // Three magnitude rows with a zero at both ends; row -1 and row H are zero.
  const std::size_t ringStep = static_cast<std::size_t>(cols) + 2;
  std::vector<int32_t>& ring = work.magnitudeRows;
  ring.assign(3 * ringStep, 0);
  auto ringRow = [&](int32_t i) { return ring.data() + static_cast<std::size_t>((i + 3) % 3) * ringStep; };

  const std::ptrdiff_t mapStep = std::ptrdiff_t{cols} + 2;
  std::vector<uint8_t>& map = work.stateMap;
  // Every row of the image is marked below; only the rows around it are set here.
  map.resize(static_cast<std::size_t>(mapStep) * (rows + 2));
  std::fill_n(map.begin(), mapStep, kNoEdge);
  std::fill_n(map.end() - mapStep, mapStep, kNoEdge);
  std::vector<uint8_t*>& stack = work.stack;
  stack.clear();
  stack.reserve(std::max<std::size_t>(1024, static_cast<std::size_t>(gx.size()) / 10));

  for (int32_t i = 0; i <= rows; ++i) {
    int32_t* current = ringRow(i);
    if (i < rows)
      magnitudeRow(gx[i], gy[i], current + 1, cols);
    else
      std::fill(current, current + ringStep, 0);
    if (i == 0) continue;
    // For i = 1 the slot of row -1 has not been written yet and is still zero.
    suppressRow(gx[i - 1], gy[i - 1], ringRow(i - 2), ringRow(i - 1), current, map.data() + i * mapStep, mapStep, cols,
                lowI, highI, stack);
  }

  // Hysteresis: left, right, upper left, upper, upper right, lower left, lower, lower right.
  const std::ptrdiff_t neighbours[8] = {-1, 1, -mapStep - 1, -mapStep, -mapStep + 1, mapStep - 1, mapStep, mapStep + 1};
  while (!stack.empty()) {
    uint8_t* at = stack.back();
    stack.pop_back();
    for (std::ptrdiff_t offset : neighbours) {
      uint8_t* n = at + offset;
      if (*n == kMayBeEdge) {
        *n = kEdge;
        stack.push_back(n);
      }
    }
  }

}

// dst := 255 where work's state map holds an edge, 0 elsewhere.
template <class T>
void writeEdges(const CannyWork<T>& work, cImage<T>& dst) {
  const int32_t rows = work.gx.height(), cols = work.gx.width();
  assert(dst.isValid() && dst.width() == cols && dst.height() == rows);
  const std::ptrdiff_t mapStep = std::ptrdiff_t{cols} + 2;
  for (int32_t i = 0; i < rows; ++i) {
    const uint8_t* states = work.stateMap.data() + (i + 1) * mapStep + 1;
    T* out = dst[i];
    for (int32_t j = 0; j < cols; ++j) out[j] = states[j] == kEdge ? T(255) : T(0);
  }
}

template <class T>
void cannyEdges(const cImage<T>& src, cImage<T>& dst, double low, double high, int aperture, CannyWork<T>& work) {
  assert(src.isValid() && dst.isValid() && dst.width() == src.width() && dst.height() == src.height());
  gradients(src, aperture, work);
  markEdges(low, high, work);
  writeEdges(work, dst);
}

}  // namespace

void cannyGradients(const cImage<float>& src, int aperture, CannyWork<float>& work) { gradients(src, aperture, work); }

void cannyFromGradients(cImage<float>& dst, double low, double high, CannyWork<float>& work) {
  assert(dst.width() == work.gx.width() && dst.height() == work.gx.height());
  markEdges(low, high, work);
  writeEdges(work, dst);
}

void cannyFromGradients(double low, double high, CannyWork<float>& work) { markEdges(low, high, work); }

void cannyEdgeColumns(const CannyWork<float>& work, std::vector<int>& rowStart, std::vector<int>& columns) {
  const int32_t rows = work.gx.height(), cols = work.gx.width();
  const std::ptrdiff_t mapStep = std::ptrdiff_t{cols} + 2;
  assert(work.stateMap.size() == static_cast<std::size_t>(mapStep) * (rows + 2));
  rowStart.assign(1, 0);
  columns.clear();
  for (int32_t i = 0; i < rows; ++i) {
    const uint8_t* states = work.stateMap.data() + (i + 1) * mapStep + 1;
    int32_t j = 0;
    for (; j + 8 <= cols; j += 8)  // kEdge alone has its bit
      forEachByte(eightStates(states + j) & kEveryByte * kEdge, [&](int k) { columns.push_back(j + k); });
    for (; j < cols; ++j)
      if (states[j] == kEdge) columns.push_back(j);
    rowStart.push_back(static_cast<int>(columns.size()));
  }
}

void canny(const cImage<float>& src, cImage<float>& dst, double low, double high, int aperture) {
  CannyWork<float> work;
  cannyEdges(src, dst, low, high, aperture, work);
}

void canny(const cImage<float>& src, cImage<float>& dst, double low, double high, int aperture,
           CannyWork<float>& work) {
  cannyEdges(src, dst, low, high, aperture, work);
}

void canny16(const cImage<short>& src, cImage<short>& dst, double low, double high, int aperture) {
  CannyWork<short> work;
  cannyEdges(src, dst, low, high, aperture, work);
}

void canny16(const cImage<short>& src, cImage<short>& dst, double low, double high, int aperture,
             CannyWork<short>& work) {
  cannyEdges(src, dst, low, high, aperture, work);
}

}  // namespace quorel
