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

#include "detect/simd_clones.h"
#include "detect/sobel.h"
#include "quorel/error.h"

namespace quorel {

namespace {

// kStrong marks, only while its row is being marked, the maxima above high:
// the seeds are looked for among them alone.
enum MapState : uint8_t { kMayBeEdge = 0, kNoEdge = 1, kEdge = 2, kStrong = 4 };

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

// Gradient values are truncated to integers; huge or NaN values saturate at
// kGradientLimit so that the conversion stays defined.
constexpr float kGradientLimit = 1.0e9f;
// |v| truncated, as a float, for the sector test of the non-maximum
// suppression: the limit is applied with bit masks rather than a branch, so
// that the loop vectorises.
inline float truncatedLength(float v) {
  const float length = std::fabs(v);
  const uint32_t keep = 0u - static_cast<uint32_t>(length < kGradientLimit);  // all ones, or none for NaN and beyond
  const float limited = std::bit_cast<float>((std::bit_cast<uint32_t>(length) & keep) |
                                             (std::bit_cast<uint32_t>(kGradientLimit) & ~keep));
  return static_cast<float>(static_cast<int32_t>(limited));
}
inline float truncatedLength(short v) { return static_cast<float>(v < 0 ? -v : v); }
// The integer part of a magnitude (not negative, or NaN): one bound to check.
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

// Marks row `row` of the map from the three magnitude rows around it, in two
// passes: a plain one over every pixel that the compiler vectorises (the
// pixels above low that are maxima along their gradient's sector), then one
// over the few maxima above high, which seed the hysteresis. Which maxima
// seed it does not change the edges, only how many the stack holds: a
// maximum beside a seed of its row, or below one of the row above, is
// reached from there.
template <class T>
void suppressRow(const T* gxRow, const T* gyRow, const int32_t* above, const int32_t* here, const int32_t* below,
                 uint8_t* map, std::ptrdiff_t mapStep, int32_t cols, int64_t low, int64_t high,
                 std::vector<uint8_t*>& stack) {
  // here/above/below are padded: magnitude of column j is at index j + 1.
  const int32_t lowest = static_cast<int32_t>(std::clamp<int64_t>(low, -1, INT32_MAX));  // magnitudes are >= 0
  const int32_t highest = static_cast<int32_t>(std::clamp<int64_t>(high, -1, INT32_MAX));
  // The sector tests run in float, so that the loop vectorises: exact for
  // gradients below 2^11 (an 8-bit image gives at most 1020); larger ones
  // may differ only within a rounding of a sector's boundary.
  constexpr float kScaleY = 32768, kTan22f = kTan22, kTan67 = kTan22 + 65536;
  uint8_t* const states = map + 1;
  // In blocks of kBlock pixels: a block all at or below low (most of a
  // frame's) is marked at once.
  constexpr int32_t kBlock = 16;
  for (int32_t start = 0; start < cols; start += kBlock) {
    const int32_t end = std::min(cols, start + kBlock);
    int32_t most = 0;
    for (int32_t j = start; j < end; ++j) most = std::max(most, here[j + 1]);
    if (most <= lowest) {
      std::fill(states + start, states + end, kNoEdge);
      continue;
    }
    for (int32_t j = start; j < end; ++j) {
      // Every neighbour is loaded, and the ones wanted picked by selects: a
      // loop with conditional loads does not vectorise.
      const int32_t m = here[j + 1], left = here[j], right = here[j + 2];
      const int32_t upLeft = above[j], up = above[j + 1], upRight = above[j + 2];
      const int32_t downLeft = below[j], down = below[j + 1], downRight = below[j + 2];
      const float x = truncatedLength(gxRow[j]), scaledY = truncatedLength(gyRow[j]) * kScaleY;
      const bool horizontal = scaledY < x * kTan22f;
      const bool vertical = scaledY > x * kTan67;
      const bool rising = (gxRow[j] < 0) == (gyRow[j] < 0);  // the diagonal runs from upper left to lower right
      const int32_t diagonalBefore = rising ? upLeft : upRight, diagonalAfter = rising ? downRight : downLeft;
      const int32_t before = horizontal ? left : vertical ? up : diagonalBefore;
      const int32_t after = horizontal ? right : vertical ? down : diagonalAfter;
      // Diagonally a maximum must beat the neighbour after it strictly too
      // (magnitudes stay far below INT32_MAX, so after + 1 cannot overflow).
      const int32_t strict = (horizontal | vertical) ? 0 : 1;
      const int candidate = (m > lowest) & (m > before) & (m >= after + strict);
      states[j] = static_cast<uint8_t>(candidate ? (m > highest ? kStrong : kMayBeEdge) : kNoEdge);
    }
  }
  map[0] = kNoEdge;
  map[cols + 1] = kNoEdge;
  auto seed = [&](int32_t j) {
    uint8_t& state = states[j];
    if (states[j - 1] != kEdge && states[j - mapStep] != kEdge) {
      state = kEdge;
      stack.push_back(&state);
    } else {
      state = kMayBeEdge;
    }
  };
  int32_t j = 0;
  for (; j + 8 <= cols; j += 8)  // kStrong alone has its bit
    forEachByte(eightStates(states + j) & kEveryByte * kStrong, [&](int k) { seed(j + k); });
  for (; j < cols; ++j)
    if (states[j] == kStrong) seed(j);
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

QUOREL_SIMD_CLONES void cannyFromGradients(double low, double high, CannyWork<float>& work) { markEdges(low, high, work); }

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
