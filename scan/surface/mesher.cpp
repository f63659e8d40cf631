/*
 * Runs the Mesher step in three phases. init checks the slice shape, reads the optional scale and
 * mesh settings and builds the bucket grid. process adds each sample above the threshold of an
 * eligible slice to that grid as a point. flush filters the grid down to surface points, meshes
 * them and writes the result into the end message. process needs init first, and sliceCounter
 * numbers the slices as z.
 */
#include "scan/surface/mesher.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <utility>

#include "mesh/triangle_mesh_tree.h"
#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/settings.h"

namespace quorel {

using Imath::V3f;

namespace {
constexpr int32_t kCellEdge = 8;         // voxels per grid cell edge
constexpr int32_t kMaxSliceSize = 1024;  // bounds the grid to 128^3 cells
constexpr int32_t kSkippedSlices = 3;    // the first slices hold no surface
constexpr int kMaxIsolatedSweeps = 10;
constexpr std::size_t kPointsPerCell = 512;
constexpr std::size_t kMaxSurfacePoints = 32000;

// What the optional header keys default to.
constexpr int32_t kDefaultIters = 8, kDefaultLine = 25;
constexpr float kDefaultIntes = 1000.0f, kDefaultThresh = 130.0f;
}  // namespace

Mesher::Mesher(const char* in, const char* out) {
  typeIn = in;
  typeOut = out;
}

void Mesher::init(const pnt& header) {
  if (getDebugLevel() > 0) header.dump("mesher init::");
  const int32_t x = header.child("dataX").rInt();
  const int32_t y = header.child("dataY").rInt();
  // Example: 512 x 512 passes; 100 x 100 fails because 100 % 8 is 4.
  if (x != y || y < kCellEdge || y > kMaxSliceSize || y % kCellEdge != 0) {
    raiseError("Mesher: slices must be square, a multiple of %d and at most %d wide (got %d x %d)", kCellEdge,
               kMaxSliceSize, x, y);
  }
  dataX = x;
  dataY = y;

  // The factors stay 1 unless fx, fy and fz are all present as floats; a partial or mistyped set
  // is ignored.
  fx = fy = fz = 1.0f;
  pnt bp;
  if (header.find("bp", bp) && bp.type() == tNameSpace) {
    pnt sx, sy, sz;
    if (bp.find("fx", sx) && bp.find("fy", sy) && bp.find("fz", sz) && sx.type() == tFloat && sy.type() == tFloat &&
        sz.type() == tFloat) {
      fx = sx.rFloat();
      fy = sy.rFloat();
      fz = sz.rFloat();
      if (!std::isfinite(fx) || !std::isfinite(fy) || !std::isfinite(fz)) {
        raiseError("Mesher: \"bp\" factors must be finite (got %g, %g, %g)", fx, fy, fz);
      }
    }
  }

  mesh_thresh = header.valueOr("mesh_thresh", kDefaultThresh);
  mesh_iters = header.valueOr("mesh_iters", kDefaultIters);
  mesh_intes = header.valueOr("mesh_intes", kDefaultIntes);
  const float line = header.valueOr("mesh_line", static_cast<float>(kDefaultLine));
  // Only a value that fits keeps its truncation; anything else the default.
  mesh_line = std::isfinite(line) && std::fabs(line) < 2.0e9f ? static_cast<int32_t>(line) : kDefaultLine;

  traceLabel(stepTrace(), "go table");
  // The grid has dataY / 8 cells a side, 64 for 512-wide slices, and its presence marks init as
  // done.
  grid_ = std::make_unique<BucketGrid>(dataY / kCellEdge);
  traceLabel(stepTrace(), "table ok");
  sliceCounter = 0;
}

void Mesher::process(const pnt& slice) {
  if (!grid_) raiseError("Mesher: slice before the stream header");
  const cArray& data = slice.child("data").rCa();
  if (data.type != tUshort || data.nx != dataX || data.ny != dataY || data.nz != 1) {
    raiseError("Mesher: slice \"data\" must be a tUshort array of %d x %d x 1", dataX, dataY);
  }
  const int32_t z = sliceCounter;
  // Slices beyond the cubic grid have no cell to go to.
  if (z >= kSkippedSlices && z < grid_->n() * kCellEdge) {
    const uint16_t* samples = data.as<uint16_t>();
    for (int32_t y = 0; y < dataY; ++y) {
      for (int32_t x = 0; x < dataX; ++x) {
        // Samples are offset by 32768: 33000 becomes 232, which the default threshold 130 keeps.
        const float v = static_cast<float>(static_cast<int32_t>(samples[y * dataX + x]) - 32768);
        if (v > mesh_thresh) grid_->add({x, y, z, v});
      }
    }
  }
  // Counted for every slice, kept or not, so z is the slice's position in the stream.
  ++sliceCounter;
}

std::vector<VoxelPoint> Mesher::selectSurfacePoints() {
  grid_->densityFilter();
  for (int sweep = 0; sweep < kMaxIsolatedSweeps; ++sweep) {
    const std::size_t removed = grid_->isolatedSweep();
    traceCount(stepTrace(), removed, " rr");
    if (removed == 0) break;
  }
  grid_->localMaximaFilter();
  return grid_->brightest(kPointsPerCell, kMaxSurfacePoints);
}

void Mesher::flush(const pnt& end) {
  if (getDebugLevel() > 0) end.dump("mesher flush::");
  // Without a header, or with no surviving point, the end message is left untouched.
  if (!grid_) return;
  const std::vector<VoxelPoint> voxels = selectSurfacePoints();
  if (voxels.empty()) return;
  traceCount(stepTrace(), voxels.size(), " size");

  std::vector<V3f> vertices;
  vertices.reserve(voxels.size());
  for (const VoxelPoint& p : voxels) {
    vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
  }
  std::vector<Triangle> triangles = surfacePasses(vertices);
  // The tetrahedra's vertices follow the point vertices, so their indices start at voxels.size().
  if (mesh_iters == 0) appendTetrahedra(voxels, vertices, triangles);
  // Scaling comes last, so the passes and tetrahedra work in voxel units.
  for (V3f& v : vertices) v = {v.x * fx, v.y * fy, v.z * fz};
  TriangleMesh made;
  made.vertices = std::move(vertices);
  made.triangles = std::move(triangles);
  addMeshRoot(end, made);
}

}  // namespace quorel
