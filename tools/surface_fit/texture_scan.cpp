/*
 * Runs one synthetic scan end to end and measures its mesh. The frame stream is written, or reused
 * when allowed and present. A StoreSession then runs it up to the mesh stage with all output
 * discarded, while the progress callback times each stage. The first mesh of the stored result is
 * fitted against the job's object. The function raises unless the callback's last mesh report said
 * done.
 */
#include "tools/surface_fit/texture_scan.h"

#include <chrono>
#include <filesystem>
#include <ostream>

#include "mesh/triangle_mesh_tree.h"
#include "quorel/error.h"
#include "tools/store_session/store_session.h"
#include "tools/synth/scan_files.h"

namespace quorel {

TextureScan scanTexture(const synth::SynthScan& job, const std::string& streamPath, bool reuse,
                        std::optional<float> meshThreshold) {
  if (!reuse || !std::filesystem::exists(streamPath)) synth::writeFrameStream(job, synth::SampleFormat::Yuyv, streamPath);
  ScanSettings settings;
  if (meshThreshold) settings.mesher.threshold = meshThreshold;
  // A stream with a null buffer drops everything written to it, which silences both the session's
  // log and the run's output.
  std::ostream quiet(nullptr);
  StoreSession session(settings, quiet);
  TextureScan result;
  bool made = false;
  auto clock = std::chrono::steady_clock::now();
  session.run(streamPath, ScanStage::Mesh, quiet, [&](ScanStage stage, bool done) {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - clock).count();
    clock = now;
    result.scanSeconds += seconds;
    if (stage == ScanStage::Mesh) result.meshSeconds += seconds, made = done;
  });
  if (!made) raiseError("texture scan: no mesh was made");
  const ImageStorage& storage = session.storage();
  const CubePlacement& cube = storage.volumeCube();
  // The lower x/y corner of the volume cube at z 0; for example, offsetX 10 and sizeX 8 give x 6.
  // The voxel edge passed next is the cube size over kVolumeSide.
  const Imath::V3d corner(cube.offsetX - cube.sizeX / 2, cube.offsetY - cube.sizeY / 2, 0);
  result.fit = fitTextureToObject(meshRoot(storage.result()).child("meshes").item(0), job.object, job.render, corner,
                                  cube.sizeX / kVolumeSide);
  return result;
}

}  // namespace quorel
