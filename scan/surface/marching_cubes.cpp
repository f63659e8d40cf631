/*
 * Runs marching cubes over a stream of 16-bit slices, a run of slices at a time. process copies
 * every zReduction-th slice into a buffer of runCapacity_ slices, and each full run, plus what
 * remains at flush, goes to listCutCubes. That call lists three slot keys per triangle for each
 * adjacent slice pair, across threads. weldPair then turns those keys into vertex indices pair by
 * pair, in order, through slots_, so cubes sharing an edge or a sample point share a vertex. init
 * must come first, since it sizes every buffer.
 */
#include "scan/surface/marching_cubes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <utility>
#include <thread>

#include "mesh/triangle_mesh_tree.h"
#include "quorel/diag.h"
#include "quorel/error.h"
#include "scan/surface/marching_cubes_cells.h"

namespace quorel {

using Imath::V3f;

namespace {
constexpr int64_t kMaxSliceSamples = int64_t{1} << 20;  // bounds the weld caches
constexpr int32_t kIsoOffset = 32768;                   // samples are stored as 32768 + value
// Slices are searched in runs of about this many samples (2 MB), so that the
// threads share enough work while a run's listed triangles stay bounded: a
// run of noise lists up to 5 triangles a cube, 12 bytes each (60 MB here),
// before the weld can refuse them.
constexpr int64_t kRunSamples = int64_t{1} << 20;
constexpr int kMaxThreads = 8;

// The column-major 4 x 4 transform of "ftm", identity when absent.
std::array<float, 16> endTransform(const pnt& end) {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  pnt ftm;
  if (!end.find("ftm", ftm)) return m;
  if (ftm.type() != tArray || ftm.rCa().type != tFloat || ftm.rCa().count() != 16) {
    raiseError("CpuXCreate: \"ftm\" must be a tFloat array of 16 values");
  }
  const float* v = ftm.rCa().as<float>();
  if (!std::all_of(v, v + 16, [](float f) { return std::isfinite(f); })) {
    raiseError("CpuXCreate: \"ftm\" holds a value that is not finite");
  }
  std::copy(v, v + 16, m.begin());
  return m;
}
}  // namespace

CpuXCreate::CpuXCreate(const char* in, const char* out) {
  typeIn = in;
  typeOut = out;
}

void CpuXCreate::init(const pnt& header) {
  const int32_t x = header.child("dataX").rInt();
  const int32_t y = header.child("dataY").rInt();
  const int32_t start = header.child("startImage").rInt();
  const int32_t level = header.child("thresh").rInt();
  // The product is taken in 64 bits so it cannot overflow: 1024 x 1024 (2^20) passes, 1025 x 1024
  // is refused.
  if (x < 2 || y < 2 || int64_t{x} * y > kMaxSliceSamples) {
    raiseError("CpuXCreate: slices must be at least 2 x 2 and at most %lld samples (got %d x %d)",
               static_cast<long long>(kMaxSliceSamples), x, y);
  }
  zReduction = header.valueOr("zReduction", 1);
  if (zReduction < 1) zReduction = 1;  // 0 would divide by zero, negatives make no sense
  dataX = x;
  dataY = y;
  startImage = start;
  thresh = static_cast<float>(level);
  // The clamp keeps an extreme thresh from overflowing int32; listCutCubes treats a level outside
  // the 16-bit range as cutting nothing.
  iso_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t{level} + kIsoOffset, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
  traceCount(stepTrace(), thresh, " fThesh");

  samples_ = static_cast<std::size_t>(x) * static_cast<std::size_t>(y);
  // Slices per run, at least 2 so a run holds a pair. Example: 512 x 512 slices give 2^20 / 262144
  // = 4 a run, and 1024 x 1024 slices give 2.
  runCapacity_ = static_cast<int32_t>(std::max<int64_t>(2, kRunSamples / static_cast<int64_t>(samples_)));
  run_.assign(samples_ * static_cast<std::size_t>(runCapacity_), 0);
  runCount_ = 0;
  runFirst_ = 0;
  vertices_.clear();
  triangles_.clear();
  resetSlots();
  sliceCounter = 0;
  usedSlices = 0;
}

void CpuXCreate::resetSlots() {
  slots_.assign(samples_ * kEdgeKinds, -1);
  lowerBase_ = 0;
  pairBase_ = 0;
}

void CpuXCreate::process(const pnt& slice) {
  if (run_.empty()) raiseError("CpuXCreate: slice before the stream header");
  const cArray& data = slice.child("data").rCa();
  if (data.type != tUshort || data.nx != dataX || data.ny != dataY || data.nz != 1) {
    raiseError("CpuXCreate: slice \"data\" must be a tUshort array of %d x %d x 1", dataX, dataY);
  }
  if (sliceCounter % zReduction == 0) {
    const uint16_t* samples = data.as<uint16_t>();
    std::copy(samples, samples + samples_, run_.begin() + static_cast<std::ptrdiff_t>(samples_ * static_cast<std::size_t>(runCount_)));
    ++runCount_;
    ++usedSlices;
    if (runCount_ == runCapacity_) runSlices();
  }
  ++sliceCounter;
}

void CpuXCreate::runSlices() {
  // A single slice makes no cube. This also covers the state after tooLarge, which sets runCount_
  // to 0.
  if (runCount_ < 2) return;
  const SliceRun run{run_.data(), runCount_, dataX, dataY, iso_, runFirst_};
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  // A threads value above 0 wins; otherwise the core count is used, kept to 1..8, since
  // hardware_concurrency may answer 0.
  listCutCubes(run, threads > 0 ? threads : std::clamp(cores, 1, kMaxThreads), pairKeys_);
  for (int32_t k = 0; k + 1 < runCount_; ++k) weldPair(k, pairKeys_[static_cast<std::size_t>(k)]);
  const auto last = run_.begin() + static_cast<std::ptrdiff_t>(samples_ * static_cast<std::size_t>(runCount_ - 1));
  // The run's last slice becomes slice 0 of the next run, so the pair spanning the two runs is not
  // lost. runFirst_ keeps pair numbers running: a run of 4 slices from 0 welds pairs 0..2, and the
  // next run starts at 3.
  std::copy(last, last + static_cast<std::ptrdiff_t>(samples_), run_.begin());
  runFirst_ += runCount_ - 1;
  runCount_ = 1;
}

void CpuXCreate::weldPair(int32_t k, const std::vector<uint32_t>& keys) {
  lower_ = run_.data() + samples_ * static_cast<std::size_t>(k);
  upper_ = lower_ + samples_;
  // The depths as the slice pair's cubes always had them: the upper slice's
  // number plus startImage, the lower one a unit below.
  const int64_t number = runFirst_ + k;
  const auto g = static_cast<float>(number + 1 + startImage);
  lowerZ_ = g + 0.0f;
  upperZ_ = g + 1.0f;
  lowerParity_ = static_cast<uint32_t>(number & 1);
  // Slot ids below lowerBase_ come from pairs before the previous one, and ids below pairBase_
  // from earlier pairs. This tells stale slots apart without clearing slots_.
  lowerBase_ = pairBase_;
  pairBase_ = static_cast<int32_t>(vertices_.size());
  for (std::size_t t = 0; t < keys.size(); t += 3) {
    const Triangle w{vertexOf(keys[t]), vertexOf(keys[t + 1]), vertexOf(keys[t + 2])};
    // A triangle that collapsed to an edge or a point adds nothing.
    if (w[0] != w[1] && w[1] != w[2] && w[0] != w[2]) {
      if (static_cast<int64_t>(triangles_.size()) >= maxTriangles) tooLarge("triangles", maxTriangles);
      triangles_.push_back(w);
    }
  }
}

int32_t CpuXCreate::vertexOf(uint32_t key) {
  const uint32_t kind = key / static_cast<uint32_t>(samples_);
  // The low bit of an x or y edge kind is its slice parity. A lower-slice edge may reuse a vertex
  // made by the previous pair; any other edge may reuse only one made by this pair.
  const bool onLower = kind != kZEdge && (kind & 1) == lowerParity_;
  const int32_t id = slots_[key];
  if (id >= (onLower ? lowerBase_ : pairBase_)) return id;

  // Interpolate from the edge's lower end, so that every cube sharing the
  // edge gets the same vertex; one that lands exactly on a sample point is
  // that point's vertex, shared with every edge that meets there.
  const uint32_t cell = key - kind * static_cast<uint32_t>(samples_);
  const auto i = static_cast<int32_t>(cell % static_cast<uint32_t>(dataX));
  const auto j = static_cast<int32_t>(cell / static_cast<uint32_t>(dataX));
  const uint32_t lowerCorner = (kCornerEven + lowerParity_) * static_cast<uint32_t>(samples_);
  const uint32_t upperCorner = (kCornerEven + (lowerParity_ ^ 1)) * static_cast<uint32_t>(samples_);
  const uint16_t* slice = onLower || kind == kZEdge ? lower_ : upper_;
  const float z = onLower || kind == kZEdge ? lowerZ_ : upperZ_;
  const uint32_t corner = onLower ? lowerCorner : upperCorner;
  const uint32_t step = kind == kZEdge ? 0 : (kind < kYEdgeEven ? 1u : static_cast<uint32_t>(dataX));
  const auto va = static_cast<float>(slice[cell]);
  const auto vb = static_cast<float>(kind == kZEdge ? upper_[cell] : slice[cell + step]);
  // The edge is cut, so one end is at or below the level and the other above it. vb - va is
  // therefore never 0 and mu lies in [0, 1]. Example: va = 100, vb = 300, iso = 150 gives mu =
  // 0.25.
  const float mu = (static_cast<float>(iso_) - va) / (vb - va);
  V3f v{static_cast<float>(i), static_cast<float>(j), z};
  uint32_t atStart = corner + cell;
  uint32_t atEnd = corner + cell + step;
  float* along = &v.x;
  if (kind == kZEdge) {
    atStart = lowerCorner + cell;
    atEnd = upperCorner + cell;
    along = &v.z;
  } else if (step != 1) {
    along = &v.y;
  }
  const float start = *along;
  const float end = kind == kZEdge ? upperZ_ : start + 1.0f;
  *along = start + mu;
  uint32_t slot = key;
  // Equal to an end when mu is 0 or 1, or when rounding the float lands it there. The vertex then
  // belongs to that sample point's slot and is shared with every edge meeting there.
  if (*along == start || *along == end) {
    slot = *along == start ? atStart : atEnd;
    // An x or y edge has both ends on its own slice; a z edge starts on the lower slice and ends
    // on the upper.
    const bool cornerOnLower = kind == kZEdge ? slot == atStart : onLower;
    const int32_t shared = slots_[slot];
    if (shared >= (cornerOnLower ? lowerBase_ : pairBase_)) return slots_[key] = shared;
  }
  // Registered under the corner slot when it snapped, otherwise under the edge's own key; the
  // edge's key points to it either way.
  const int32_t made = newVertex(slot, v);
  slots_[key] = made;
  return made;
}

int32_t CpuXCreate::newVertex(uint32_t slot, const V3f& v) {
  if (static_cast<int64_t>(vertices_.size()) >= maxVertices) tooLarge("vertices", maxVertices);
  const auto index = static_cast<int32_t>(vertices_.size());
  slots_[slot] = index;
  vertices_.push_back(v);
  return index;
}

void CpuXCreate::tooLarge(const char* what, int64_t limit) {
  // Emptying the mesh and the run here leaves nothing for a later flush to write.
  vertices_.clear();
  triangles_.clear();
  resetSlots();
  runCount_ = 0;
  raiseError(
      "CpuXCreate: more than %lld %s: no scan surface has that many (is the volume noise, or the threshold "
      "wrong?)",
      static_cast<long long>(limit), what);
}

void CpuXCreate::flush(const pnt& end) {
  runSlices();
  // Read before the end message is cleared, so a bad ftm raises while the message is still whole.
  const std::array<float, 16> m = endTransform(end);
  end.rNs().clear();
  if (vertices_.empty()) return;
  traceCount(stepTrace(), vertices_.size(), " size");
  for (V3f& v : vertices_) {
    if (zReduction != 1) {
      // Undoes the thinning: used slice n sits at z = startImage + n + 1 and moves to startImage +
      // n * zReduction. Example: startImage 10, zReduction 3, used slice 2 (input slice 6) at z =
      // 13 becomes 16.
      v.z = static_cast<float>(startImage) +
            (v.z - static_cast<float>(startImage) - 1.0f) * static_cast<float>(zReduction);
    }
    // Column-major, so m[12..14] is the translation; the bottom row is not applied.
    v = {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
         m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]};
  }
  TriangleMesh made;
  made.vertices = std::move(vertices_);
  made.triangles = std::move(triangles_);
  addMeshRoot(end, made);
  traceLabel(stepTrace(), "full index");
  vertices_.clear();
  triangles_.clear();
  resetSlots();
}

}  // namespace quorel
