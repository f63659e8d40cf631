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

 private:
  // One welded vertex remembered for the cell of its lower grid point.
  struct CacheSlot {
    float z = 0.0f;
    float along = 0.0f;  // x for slot 1, y for slot 2
    int32_t index = -1;  // -1: empty
  };
  using CacheCell = std::array<CacheSlot, 4>;  // z edge, x edge, y edge, grid point
  using RingTriangle = std::array<Imath::V3f, 3>;

  // Cubes between the previous slice (z = g) and `current` (z = g + 1).
  void runCubes(const uint16_t* current, float g);
  // Turns the collected triangles into indexed ones, newest first.
  void weldRing();
  int32_t weldVertex(const Imath::V3f& v);
  // Drops the mesh made so far and raises the size message.
  [[noreturn]] void tooLarge(const char* what, int64_t limit);

  int32_t iso_ = 0;
  std::vector<uint16_t> previous_;
  std::vector<uint8_t> previousBelow_;  // 1 where the previous slice is at or below iso
  std::vector<uint8_t> currentBelow_;
  std::vector<Imath::V3f> vertices_;
  std::vector<quorel::Triangle> triangles_;
  std::array<std::vector<CacheCell>, 2> caches_;  // by parity of the integer z
  std::vector<RingTriangle> ring_;                // the current slice pair's triangles
};

}  // namespace quorel
