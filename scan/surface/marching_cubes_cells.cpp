#include "scan/surface/marching_cubes_cells.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <cassert>
#include <thread>

#include "scan/surface/marching_cubes_tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorel {

namespace {

// Where a row of samples changes side: the cut x edges lie in [first, last).
// A row without a cut has first = dataX - 1 and last = 0.
struct RowSpan {
  int32_t first = 0;
  int32_t last = 0;
  uint8_t startInside = 0;  // the side of the row's first sample
  uint8_t endInside = 0;    // and of its last
};

// The first index whose side differs from that of sample 0 (n when none).
int32_t firstChange(const uint16_t* row, int32_t n, uint16_t iso) {
  const bool inside = row[0] <= iso;
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i level = _mm_set1_epi16(static_cast<short>(iso));
  const __m128i zero = _mm_setzero_si128();
  const int same = inside ? 0xffff : 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const int below = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, level), zero));
    if (below != same) break;
  }
#endif
  while (i < n && (row[i] <= iso) == inside) ++i;
  return i;
}

// The last index whose side differs from that of sample n - 1 (-1 when none).
int32_t lastChange(const uint16_t* row, int32_t n, uint16_t iso) {
  const bool inside = row[n - 1] <= iso;
  int32_t i = n;  // samples [i, n) are on the side of the last one
#if defined(__SSE2__)
  const __m128i level = _mm_set1_epi16(static_cast<short>(iso));
  const __m128i zero = _mm_setzero_si128();
  const int same = inside ? 0xffff : 0;
  for (; i >= 8; i -= 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - 8));
    const int below = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, level), zero));
    if (below != same) break;
  }
#endif
  while (i > 0 && (row[i - 1] <= iso) == inside) --i;
  return i - 1;
}

RowSpan spanOf(const uint16_t* row, int32_t n, uint16_t iso) {
  RowSpan span{n - 1, 0, static_cast<uint8_t>(row[0] <= iso), static_cast<uint8_t>(row[n - 1] <= iso)};
  const int32_t first = firstChange(row, n, iso);
  if (first == n) return span;
  span.first = first - 1;
  span.last = lastChange(row, n, iso) + 1;
  return span;
}

// A cube's index from the sides of its two columns: a column's four bits
// are rows j and j + 1 of the lower slice, then of the upper one.
struct FaceTables {
  std::array<uint8_t, 16> left{};   // column i: corners 0, 3, 4, 7
  std::array<uint8_t, 16> right{};  // column i + 1: corners 1, 2, 5, 6
  FaceTables() {
    for (int code = 0; code < 16; ++code) {
      for (std::size_t c = 0; c < 8; ++c) {
        const auto& o = kCubeCornerOffsets[c];
        if ((code >> (o[1] | o[2] << 1) & 1) == 0) continue;
        (o[0] == 0 ? left : right)[static_cast<std::size_t>(code)] |= static_cast<uint8_t>(1 << c);
      }
    }
  }
};

// The slot key of each cube edge relative to the cube's cell index.
std::array<uint32_t, 12> edgeKeys(int32_t dataX, uint32_t samples, uint32_t lowerParity) {
  std::array<uint32_t, 12> keys{};
  for (std::size_t e = 0; e < 12; ++e) {
    const auto* a = kCubeCornerOffsets[static_cast<std::size_t>(kCubeEdgeCorners[e][0])].data();
    const auto* b = kCubeCornerOffsets[static_cast<std::size_t>(kCubeEdgeCorners[e][1])].data();
    if (a[0] + a[1] + a[2] > b[0] + b[1] + b[2]) std::swap(a, b);
    const uint32_t parity = lowerParity ^ static_cast<uint32_t>(a[2]);
    uint32_t kind = kZEdge;
    if (a[0] != b[0]) kind = kXEdgeEven + parity;
    if (a[1] != b[1]) kind = kYEdgeEven + parity;
    keys[e] = kind * samples + static_cast<uint32_t>(a[1] * dataX + a[0]);
  }
  return keys;
}

struct PairScan {
  const SliceRun& run;
  const std::vector<RowSpan>& spans;  // per slice and row
  const FaceTables& faces;
  uint16_t iso;

  // The cubes of row j worth a look: [lo, hi).
  std::pair<int32_t, int32_t> cubeRange(const RowSpan* lower, const RowSpan* upper, int32_t j) const {
    const RowSpan* rows[4] = {lower + j, lower + j + 1, upper + j, upper + j + 1};
    int32_t lo = run.dataX - 1;
    int32_t hi = 0;
    bool startsDiffer = false;
    bool endsDiffer = false;
    for (const RowSpan* r : rows) {
      lo = std::min(lo, r->first);
      hi = std::max(hi, r->last);
      startsDiffer |= r->startInside != rows[0]->startInside;
      endsDiffer |= r->endInside != rows[0]->endInside;
    }
    // Beyond every row's cuts each row keeps its end's side: the y and z
    // edges there are cut only when those sides differ.
    if (startsDiffer) lo = 0;
    if (endsDiffer) hi = run.dataX - 1;
    return {lo, hi};
  }

  void list(int32_t k, std::vector<uint32_t>& keys) const {
    keys.clear();
    const int32_t nx = run.dataX;
    const auto samples = static_cast<std::size_t>(nx) * static_cast<std::size_t>(run.dataY);
    const uint16_t* s0 = run.samples + static_cast<std::size_t>(k) * samples;
    const uint16_t* s1 = s0 + samples;
    const RowSpan* lower = spans.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(run.dataY);
    const RowSpan* upper = lower + run.dataY;
    const auto edge = edgeKeys(nx, static_cast<uint32_t>(samples), static_cast<uint32_t>((run.firstNumber + k) & 1));
    for (int32_t j = run.dataY - 2; j >= 0; --j) {
      const auto [lo, hi] = cubeRange(lower, upper, j);
      if (lo >= hi) continue;
      const std::size_t row = static_cast<std::size_t>(j) * static_cast<std::size_t>(nx);
      const uint16_t* r0 = s0 + row;
      const uint16_t* r1 = r0 + nx;
      const uint16_t* r2 = s1 + row;
      const uint16_t* r3 = r2 + nx;
      const auto column = [&](int32_t i) {
        return (r0[i] <= iso) | (r1[i] <= iso) << 1 | (r2[i] <= iso) << 2 | (r3[i] <= iso) << 3;
      };
      int right = column(hi);
      for (int32_t i = hi - 1; i >= lo; --i) {
        const int left = column(i);
        const std::size_t index = faces.left[static_cast<std::size_t>(left)] | faces.right[static_cast<std::size_t>(right)];
        right = left;
        if (index == 0 || index == 255) continue;
        const auto& triangles = kCubeTriangleTable[index];
        std::size_t t = 0;
        while (triangles[t] >= 0) t += 3;
        const auto cell = static_cast<uint32_t>(row + static_cast<std::size_t>(i));
        while (t > 0) {
          t -= 3;
          for (std::size_t v = t; v < t + 3; ++v) keys.push_back(edge[static_cast<std::size_t>(triangles[v])] + cell);
        }
      }
    }
  }
};

}  // namespace

void listCutCubes(const SliceRun& run, int threads, std::vector<std::vector<uint32_t>>& pairs) {
  assert(run.count >= 2 && run.dataX >= 2 && run.dataY >= 2);
  pairs.resize(static_cast<std::size_t>(run.count - 1));
  // A level below every sample or at or above the largest leaves every
  // sample on one side: nothing is cut.
  if (run.iso < 0 || run.iso >= 65535) {
    for (auto& keys : pairs) keys.clear();
    return;
  }
  const auto iso = static_cast<uint16_t>(run.iso);
  const auto rows = static_cast<std::size_t>(run.dataY);
  const auto samples = static_cast<std::size_t>(run.dataX) * rows;
  std::vector<RowSpan> spans(static_cast<std::size_t>(run.count) * rows);
  static const FaceTables faces;
  const PairScan scan{run, spans, faces, iso};
  // Every thread takes slices, then (once all spans are known) pairs, in
  // turn from shared counters; what a pair lists depends on nothing else.
  const int workers = std::clamp(threads, 1, run.count);
  std::atomic<int32_t> nextSlice{0};
  std::atomic<int32_t> nextPair{0};
  std::barrier spansDone(workers);
  const auto work = [&] {
    for (int32_t s = nextSlice++; s < run.count; s = nextSlice++) {
      const uint16_t* slice = run.samples + static_cast<std::size_t>(s) * samples;
      RowSpan* out = spans.data() + static_cast<std::size_t>(s) * rows;
      for (std::size_t j = 0; j < rows; ++j) out[j] = spanOf(slice + j * static_cast<std::size_t>(run.dataX), run.dataX, iso);
    }
    spansDone.arrive_and_wait();
    for (int32_t k = nextPair++; k + 1 < run.count; k = nextPair++) scan.list(k, pairs[static_cast<std::size_t>(k)]);
  };
  std::vector<std::jthread> helpers;
  for (int t = 1; t < workers; ++t) helpers.emplace_back(work);
  work();
}

}  // namespace quorel
