/*
 * Runs the comparison with one StoreSession. The scan first goes to the Mesh stage with edges
 * only, and each stage is timed through the stage-end hook. The surface method is then swapped in
 * the same storage's settings and only Mesh is rerun. Each mesh is fitted against the synthetic
 * object as soon as it is made.
 */
#include "tools/surface_fit/method_comparison.h"

#include <chrono>
#include <filesystem>
#include <ostream>

#include "mesh/triangle_mesh_tree.h"
#include "quorel/error.h"
#include "tools/store_session/store_session.h"
#include "tools/synth/frame_samples.h"
#include "tools/synth/printed_page.h"
#include "tools/synth/scan_files.h"

namespace quorel {

namespace {

// Returns the seconds since start and moves start to now, so successive calls time consecutive
// intervals.
double secondsSince(std::chrono::steady_clock::time_point& start) {
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - start).count();
  start = now;
  return seconds;
}

SurfaceFit fitResult(const ImageStorage& storage, const synth::ObjectShape& shape) {
  const CubePlacement& cube = storage.volumeCube();
  // The offsets are the cube's centre in x and y, and z starts at 0. For example, offsetX 5 with
  // sizeX 4 puts the corner at x 3.
  const Imath::V3d corner(cube.offsetX - cube.sizeX / 2, cube.offsetY - cube.sizeY / 2, 0);
  // The voxel edge is the cube's x size over kVolumeSide samples.
  return fitMeshToObject(meshRoot(storage.result()).child("meshes").item(0), shape, corner, cube.sizeX / kVolumeSide);
}

}  // namespace

MethodComparison compareSurfaceMethods(const synth::SynthScan& job, const std::string& streamPath,
                                       std::optional<float> meshThreshold, SurfaceMethod other, bool reuse) {
  if (!reuse || !std::filesystem::exists(streamPath)) synth::writeFrameStream(job, synth::SampleFormat::Yuyv, streamPath);
  ScanSettings settings;
  settings.surface = SurfaceMethod::Edges;
  if (meshThreshold) settings.mesher.threshold = meshThreshold;
  std::ostream quiet(nullptr);
  StoreSession session(settings, quiet);
  ImageStorage& storage = session.storage();
  MethodComparison result;
  auto clock = std::chrono::steady_clock::now();
  bool made = false;
  session.run(streamPath, ScanStage::Mesh, quiet, [&](ScanStage stage, bool done) {
    const double seconds = secondsSince(clock);
    (stage == ScanStage::Mesh ? result.edgesSeconds : result.scanSeconds) += seconds;
    // made holds whether the last Mesh stage report completed.
    if (stage == ScanStage::Mesh) made = done;
  });
  if (!made) raiseError("comparison: no mesh was made");
  result.storedFrames = storage.storedFrames();
  result.edges = fitResult(storage, job.object);

  settings.surface = other;
  storage.setSettings(settings);
  // Discards the time since the first pass, so carvingSeconds holds the rerun alone.
  secondsSince(clock);
  made = false;
  session.rerun(ScanStage::Mesh, [&](ScanStage stage, bool done) { made = stage == ScanStage::Mesh && done; });
  if (!made) raiseError("comparison: no mesh was made");
  result.carvingSeconds = secondsSince(clock);
  result.carving = fitResult(storage, job.object);
  return result;
}

}  // namespace quorel
