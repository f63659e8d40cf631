/*
 * Builds the true visual hull by casting, for every voxel centre and every frame's camera, the ray
 * from the camera through that centre and checking where it lands on the page plane z = 0 and
 * whether the object blocks it first. All camera poses are computed once up front, then the box is
 * carved slice by slice (fixed k), with threads claiming slices from a shared atomic counter. Each
 * slice writes only its own voxels' entries in `provenEmpty` and `overPage`, so threads never
 * write the same element.
 */
#include "tools/synth/visual_hull.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <optional>
#include <thread>

#include "tools/synth/scan_path.h"

namespace quorel {

namespace synth {

namespace {

// The accepted range runs from -1 - margin to columns + margin in x and from -1 - margin to rows +
// margin in y, in board cells.
bool onPrintedPage(double x, double y, const PageBoard& board, double margin) {
  return x >= -1 - margin && x <= board.columns + margin && y >= -1 - margin && y <= board.rows + margin;
}

// What one frame makes of the voxels of slice k.
void sightsOfSlice(const SynthCamera& camera, const SynthScan& job, const VoxelBox& box, double margin, int k,
                   TrueVisualHull& hull) {
  const V3d size = (box.hi - box.lo) / static_cast<double>(box.side);
  const V3d c = camera.position();
  for (int j = 0; j < box.side; ++j)
    for (int i = 0; i < box.side; ++i) {
      const std::size_t at = hull.index(i, j, k);
      const V3d p = box.lo + V3d((i + 0.5) * size.x, (j + 0.5) * size.y, (k + 0.5) * size.z);
      const std::optional<V2d> pixel = camera.project(p);
      if (!pixel || pixel->x < -0.5 || pixel->y < -0.5 || pixel->x >= camera.width() - 0.5 ||
          pixel->y >= camera.height() - 0.5)
        continue;
      const V3d d = p - c;
      // Only a ray heading down can reach the page plane; level, upward or NaN directions are
      // skipped.
      if (!(d.z < 0)) continue;
      // Ray parameter where z reaches 0, e.g. c.z = 10 and d.z = -2 give 5.
      const double toPage = -c.z / d.z;
      const V3d landing = c + d * toPage;
      if (!onPrintedPage(landing.x, landing.y, job.render.board, margin)) continue;
      // The count saturates at UINT16_MAX rather than wrapping.
      if (hull.overPage[at] < UINT16_MAX) ++hull.overPage[at];
      // A voxel already proven empty needs no costlier object intersection.
      if (hull.provenEmpty[at] != 0) continue;
      const std::optional<SurfaceHit> hit = intersectObject(job.object, c, d);
      // The voxel is empty when the object is missed or is met only at or beyond the page.
      if (!hit || hit->t >= toPage) hull.provenEmpty[at] = 1;
    }
}

}  // namespace

TrueVisualHull trueVisualHull(const SynthScan& job, const VoxelBox& box, double marginCells) {
  assert(box.side > 0);
  TrueVisualHull hull;
  hull.side = box.side;
  hull.frames = job.scan.frames;
  const std::size_t count = static_cast<std::size_t>(box.side) * box.side * box.side;
  hull.provenEmpty.assign(count, 0);
  hull.overPage.assign(count, 0);
  std::vector<SynthCamera> cameras;
  for (int f = 0; f < job.scan.frames; ++f) cameras.push_back(framePose(job.scan, f).camera);
  std::atomic<int> next{0};
  const auto work = [&] {
    // Each call to `next++` hands out a distinct slice, and the loop stops once all `box.side`
    // slices are taken.
    for (int k = next++; k < box.side; k = next++)
      for (const SynthCamera& camera : cameras) sightsOfSlice(camera, job, box, marginCells, k, hull);
  };
  std::vector<std::jthread> helpers;
  const int threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  // The calling thread is itself a worker, so at most threads - 1 helpers start, and never more
  // than there are slices; the jthreads join when `helpers` is destroyed, before the hull is
  // returned.
  for (int t = 1; t < std::min(threads, box.side); ++t) helpers.emplace_back(work);
  work();
  return hull;
}

}  // namespace synth

}  // namespace quorel
