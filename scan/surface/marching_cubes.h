#pragma once
// CpuXCreate: the marching-cubes step. It extracts the iso-surface of a
// stack of 16-bit slices and welds the vertices that neighbouring cubes
// share.
//
// Stream: a header (InitMessage) with "dataX", "dataY" (int32, each at least
// 2, at most 2^20 samples per slice), "startImage" (int32, z offset),
// "thresh" (int32; the iso level is thresh + 32768) and optionally
// "zReduction" (int32, use every zReduction-th slice; missing or below 1
// means 1); then one DataMessage per slice whose "data" is a tUshort cArray
// of dataX x dataY x 1; then the end message. flush empties the end message
// and, when any vertex was made, writes "name" = "ROOT" and "meshes" (one
// mesh of "vert" 3 x N tFloat and "verti" 3 x M tInt) into it; the end
// message is not forwarded. Coordinates: x the column, y the row, z
// startImage + slice number (+ 1 with zReduction 1), then transformed by the
// end message's "ftm" (16 floats, a column-major 4 x 4 matrix) when present.
//
// Samples at or below the iso level are "inside" (their cube bit is set).
// Vertices are numbered as the triangles first name them: slice pairs in
// turn, each pair's triangles from its last cube back to its first; a vertex
// that lands exactly on a sample point is shared by every edge there, and a
// triangle that collapses is dropped (marching_cubes_cells.h). The slices
// are kept in runs of about a million samples and a run's cubes are found
// (on `threads` threads) when it is full and at flush, so the size message
// below comes with the slice that fills a run or with the end message.
//
// Raises: "[key] not found" for a missing required header key; "CpuXCreate:
// ..." on a header of another shape, a slice whose "data" is not as above, a
// slice before the header, an "ftm" that is not 16 floats or holds a value
// that is not finite (the end message is then left as it was), or a mesh
// beyond maxVertices vertices or maxTriangles triangles ("CpuXCreate: more
// than N vertices ..."; the step then holds no mesh).

#include <array>
#include <cstdint>
#include <vector>

#include "quorel/chain.h"
#include "scan/surface/surface_geometry.h"

namespace quorel {

class CpuXCreate : public CPUBase {
 public:
  // typeIn and typeOut empty; create_cxcreate gives the module's strings.
  CpuXCreate() = default;
  CpuXCreate(const char* typeIn, const char* typeOut);

  const char* className() const override { return "CpuXCreate"; }
  void init(const pnt& header) override;
  void process(const pnt& slice) override;
  void flush(const pnt& end) override;

  int32_t dataX = 0;
  int32_t dataY = 0;
  float thresh = 0.0f;
  int32_t zReduction = 1;
  int32_t startImage = 0;
  int32_t usedSlices = 0;
  int32_t sliceCounter = 0;
  // Bounds of the mesh: a scan's surface in a 256^3 volume has about half a
  // million triangles; noise can make one per voxel and more, so a 33 MB
  // volume could ask for 49 million vertices (3 GB). Memory stays near
  // 300 MB with these.
  int64_t maxVertices = int64_t{1} << 22;
  int64_t maxTriangles = int64_t{1} << 23;
  // Threads that search the cubes of a run of slices; 0: one per core, at
  // most 8. The mesh is the same for any count (the weld itself is serial).
  int threads = 0;

 private:
  // Finds the cut cubes of the buffered slices and welds their triangles;
  // the last slice stays as the first of the next run.
  void runSlices();
  // Welds pair k of the run (slices k and k + 1): keys as listCutCubes gives them.
  void weldPair(int32_t k, const std::vector<uint32_t>& keys);
  // The vertex of an edge slot (marching_cubes_cells.h), made on first use.
  int32_t vertexOf(uint32_t key);
  int32_t newVertex(uint32_t slot, const Imath::V3f& v);
  // Forgets every vertex slot, so that stale indices never weld.
  void resetSlots();
  // Drops the mesh made so far and raises the size message.
  [[noreturn]] void tooLarge(const char* what, int64_t limit);

  int32_t iso_ = 0;
  std::size_t samples_ = 0;     // per slice
  std::vector<uint16_t> run_;   // buffered slices, back to back
  int32_t runCount_ = 0;        // slices in run_
  int32_t runCapacity_ = 0;     // slices run_ holds
  int64_t runFirst_ = 0;        // used-slice number of run_'s first slice
  std::vector<int32_t> slots_;  // vertex index per edge slot; stale below the bases
  std::vector<std::vector<uint32_t>> pairKeys_;
  // The pair being welded: its slices, their depths and slot parity.
  const uint16_t* lower_ = nullptr;
  const uint16_t* upper_ = nullptr;
  float lowerZ_ = 0.0f;
  float upperZ_ = 0.0f;
  uint32_t lowerParity_ = 0;
  // Slots of the lower slice hold vertices from lowerBase_ on (they may come
  // from the previous pair), all other slots from pairBase_ on.
  int32_t lowerBase_ = 0;
  int32_t pairBase_ = 0;
  std::vector<Imath::V3f> vertices_;
  std::vector<quorel::Triangle> triangles_;
};

}  // namespace quorel
