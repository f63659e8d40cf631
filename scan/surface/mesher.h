#pragma once
// Mesher: the processing-chain step that turns the back-projected volume
// into a triangle mesh.
//
// Stream: a header (InitMessage) with "dataX", "dataY" (int32, equal, a
// multiple of 8, 8..1024), optionally "bp"/{"fx","fy","fz"} (float output
// scale), "mesh_thresh", "mesh_intes" (float), "mesh_iters" (int32) and
// "mesh_line" (float, truncated); then one DataMessage per slice whose "data"
// is a tUshort cArray of dataX x dataY x 1 (samples 32768 + value); then the
// end message, which receives "name" = "ROOT" and "meshes" (one mesh of
// "vert" 3 x N, "verti" 3 x M, in voxel units times the output scale: x the
// column, y the row, z the slice index) and is not forwarded. When no point
// survives the filters the end message is left as it was.
//
// Work: samples above mesh_thresh (after the first three slices) are
// collected into a BucketGrid, filtered to at most 32000 well-separated
// surface points, and connected by convex hulls of the points pushed
// radially away from a queue of view points.
//
// Raises: "[dataX] not found" / "[dataY] not found"; "Mesher: ..." on a
// header of another shape or with "bp" factors that are not finite, and on a
// slice whose "data" is not as above;
// "[name] already found" / "[meshes] already found" when the end message
// holds them; "MustBe pnt " when it holds no map.

#include <cstdint>
#include <memory>
#include <vector>

#include "quorel/chain.h"
#include "scan/surface/bucket_grid.h"
#include "scan/surface/surface_geometry.h"

namespace quorel {

class Mesher : public CPUBase {
 public:
  // typeIn and typeOut empty; create_mesher gives the module's strings.
  Mesher() = default;
  Mesher(const char* typeIn, const char* typeOut);

  const char* className() const override { return "Mesher"; }
  void init(const pnt& header) override;
  void process(const pnt& slice) override;
  void flush(const pnt& end) override;

  int32_t dataX = 0;
  int32_t dataY = 0;
  int32_t mesh_iters = 8;      // surface passes; 0 gives one tetrahedron per point
  int32_t mesh_line = 25;      // longest triangle side kept, voxels
  float mesh_intes = 1000.0f;  // radial push of the hull kernel, voxels
  float mesh_thresh = 130.0f;  // collection threshold on sample - 32768
  int32_t sliceCounter = 0;
  float fx = 1.0f;
  float fy = 1.0f;
  float fz = 1.0f;

 private:
  // The four filters; returns the selected points, brightest first.
  std::vector<VoxelPoint> selectSurfacePoints();
  // The hull passes over the selected points (at least one).
  std::vector<quorel::Triangle> surfacePasses(const std::vector<Imath::V3f>& surface) const;
  // The mesh_iters 0 output: a small tetrahedron per point, sized by its
  // value, appended after the points themselves.
  static void appendTetrahedra(const std::vector<VoxelPoint>& voxels, std::vector<Imath::V3f>& vertices,
                               std::vector<quorel::Triangle>& triangles);

  std::unique_ptr<BucketGrid> grid_;
};

}  // namespace quorel
