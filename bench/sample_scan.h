#pragma once
// The synthetic scan the scan and window benchmarks read: a sphere on the
// page turned once around in front of the camera, 640 x 480 YUYV frames,
// rendered into the temporary folder (once per run: a file of an earlier
// build could be of another synthesis).

#include <filesystem>
#include <string>

#include "tools/synth/scan_files.h"

namespace quorel {

inline std::string writeSampleScan(const std::string& name, int frames) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / name;
  synth::SynthScan job;
  job.scan.frames = frames;
  job.object.kind = synth::ObjectKind::Sphere;
  synth::writeFrameStream(job, synth::SampleFormat::Yuyv, file.string());
  return file.string();
}

}  // namespace quorel
