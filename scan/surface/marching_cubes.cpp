#include "scan/surface/marching_cubes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "quorel/diag.h"
#include "quorel/error.h"
#include "scan/surface/marching_cubes_tables.h"
#include "scan/surface/mesh_result.h"

namespace quorel {

using Imath::V3f;

namespace {
constexpr int64_t kMaxSliceSamples = int64_t{1} << 20;  // bounds the weld caches
constexpr int32_t kIsoOffset = 32768;                   // samples are stored as 32768 + value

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
  iso_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t{level} + kIsoOffset, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
  traceCount(thresh, " fThesh");

  const auto samples = static_cast<std::size_t>(x) * static_cast<std::size_t>(y);
  for (auto& cache : caches_) cache.assign(samples, CacheCell{});
  previous_.assign(samples, 0);
  previousBelow_.assign(samples, 0);
  currentBelow_.assign(samples, 0);
  vertices_.clear();
  triangles_.clear();
  ring_.clear();
  sliceCounter = 0;
  usedSlices = 0;
}

void CpuXCreate::process(const pnt& slice) {
  if (caches_[0].empty()) raiseError("CpuXCreate: slice before the stream header");
  const cArray& data = slice.child("data").rCa();
  if (data.type != tUshort || data.nx != dataX || data.ny != dataY || data.nz != 1) {
    raiseError("CpuXCreate: slice \"data\" must be a tUshort array of %d x %d x 1", dataX, dataY);
  }
  if (sliceCounter % zReduction == 0) {
    const uint16_t* samples = data.as<uint16_t>();
    auto& below = usedSlices == 0 ? previousBelow_ : currentBelow_;
    for (std::size_t i = 0; i < below.size(); ++i) below[i] = samples[i] <= iso_ ? 1 : 0;
    if (usedSlices > 0) {
      runCubes(samples, static_cast<float>(int64_t{usedSlices} + startImage));
      weldRing();
      std::swap(previousBelow_, currentBelow_);
    }
    previous_.assign(samples, samples + previous_.size());
    ++usedSlices;
  }
  ++sliceCounter;
}

void CpuXCreate::runCubes(const uint16_t* current, float g) {
  const uint16_t* layers[2] = {previous_.data(), current};
  const float isoF = static_cast<float>(iso_);
  for (int32_t j = 0; j + 1 < dataY; ++j) {
    const std::size_t row = static_cast<std::size_t>(j) * static_cast<std::size_t>(dataX);
    const uint8_t* p0 = previousBelow_.data() + row;
    const uint8_t* p1 = p0 + dataX;
    const uint8_t* c0 = currentBelow_.data() + row;
    const uint8_t* c1 = c0 + dataX;
    // The four bits of column i as the left face of a cube (corners 0, 3,
    // 4, 7); shifted by one they become the right face (1, 2, 5, 6).
    auto leftFace = [&](int32_t i) { return p0[i] | p1[i] << 3 | c0[i] << 4 | c1[i] << 7; };
    auto rightFace = [&](int32_t i) { return p0[i] << 1 | p1[i] << 2 | c0[i] << 5 | c1[i] << 6; };
    for (int32_t i = 0; i + 1 < dataX; ++i) {
      const int index = leftFace(i) | rightFace(i + 1);
      const int32_t edges = kCubeEdgeTable[static_cast<std::size_t>(index)];
      if (edges == 0) continue;
      V3f cut[12];
      for (int e = 0; e < 12; ++e) {
        if ((edges & (1 << e)) == 0) continue;
        // Interpolate from the corner with the lower coordinate, so that the
        // cubes sharing this edge compute bit-identical vertices and weld.
        auto a = kCubeEdgeCorners[static_cast<std::size_t>(e)][0];
        auto b = kCubeEdgeCorners[static_cast<std::size_t>(e)][1];
        const auto* oa = kCubeCornerOffsets[static_cast<std::size_t>(a)].data();
        const auto* ob = kCubeCornerOffsets[static_cast<std::size_t>(b)].data();
        if (oa[0] + oa[1] + oa[2] > ob[0] + ob[1] + ob[2]) std::swap(oa, ob);
        const float va = layers[oa[2]][row + static_cast<std::size_t>(oa[1] * dataX + i + oa[0])];
        const float vb = layers[ob[2]][row + static_cast<std::size_t>(ob[1] * dataX + i + ob[0])];
        const float mu = (isoF - va) / (vb - va);
        cut[e] = {static_cast<float>(i + oa[0]) + mu * static_cast<float>(ob[0] - oa[0]),
                  static_cast<float>(j + oa[1]) + mu * static_cast<float>(ob[1] - oa[1]),
                  (g + static_cast<float>(oa[2])) + mu * static_cast<float>(ob[2] - oa[2])};
      }
      const auto& triangles = kCubeTriangleTable[static_cast<std::size_t>(index)];
      for (std::size_t t = 0; triangles[t] >= 0; t += 3) {
        ring_.push_back({cut[triangles[t]], cut[triangles[t + 1]], cut[triangles[t + 2]]});
      }
    }
  }
}

int32_t CpuXCreate::weldVertex(const V3f& v) {
  const auto zi = static_cast<int64_t>(v.z);  // toward zero
  CacheCell& cell = caches_[static_cast<std::size_t>(zi & 1)]
                           [static_cast<std::size_t>(static_cast<int32_t>(v.y)) * static_cast<std::size_t>(dataX) +
                            static_cast<std::size_t>(static_cast<int32_t>(v.x))];
  std::size_t slot = 3;
  float along = 0.0f;
  if (v.z != std::trunc(v.z)) {
    slot = 0;
  } else if (v.x != std::trunc(v.x)) {
    slot = 1;
    along = v.x;
  } else if (v.y != std::trunc(v.y)) {
    slot = 2;
    along = v.y;
  }
  CacheSlot& s = cell[slot];
  if (s.index >= 0 && s.z == v.z && s.along == along) return s.index;
  if (static_cast<int64_t>(vertices_.size()) >= maxVertices) tooLarge("vertices", maxVertices);
  s = {v.z, along, static_cast<int32_t>(vertices_.size())};
  vertices_.push_back(v);
  return s.index;
}

void CpuXCreate::weldRing() {
  for (auto t = ring_.rbegin(); t != ring_.rend(); ++t) {
    const Triangle w{weldVertex((*t)[0]), weldVertex((*t)[1]), weldVertex((*t)[2])};
    // A triangle that collapsed to an edge or a point adds nothing.
    if (w[0] != w[1] && w[1] != w[2] && w[0] != w[2]) {
      if (static_cast<int64_t>(triangles_.size()) >= maxTriangles) tooLarge("triangles", maxTriangles);
      triangles_.push_back(w);
    }
  }
  ring_.clear();
}

void CpuXCreate::tooLarge(const char* what, int64_t limit) {
  vertices_.clear();
  triangles_.clear();
  ring_.clear();
  raiseError(
      "CpuXCreate: more than %lld %s: no scan surface has that many (is the volume noise, or the threshold "
      "wrong?)",
      static_cast<long long>(limit), what);
}

void CpuXCreate::flush(const pnt& end) {
  const std::array<float, 16> m = endTransform(end);
  end.rNs().clear();
  if (vertices_.empty()) return;
  traceCount(vertices_.size(), " size");
  for (V3f& v : vertices_) {
    if (zReduction != 1) {
      v.z = static_cast<float>(startImage) +
            (v.z - static_cast<float>(startImage) - 1.0f) * static_cast<float>(zReduction);
    }
    v = {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
         m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]};
  }
  addMeshRoot(end, vertices_, triangles_);
  traceLabel("full index");
  vertices_.clear();
  triangles_.clear();
}

}  // namespace quorel
