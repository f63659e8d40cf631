/*
 * Builds lists of named synthetic scans from one base scan. frameCategories applies a single
 * change to a fresh copy of the base for each entry, validates it, and flags the sphere and box
 * entries as hiding part of the grid. wideLensCategories derives a strongly barrelled wide-angle
 * scan plus a copy that prints a 9 x 6 board.
 */
#include "tools/synth/frame_categories.h"

namespace quorel {

namespace synth {
namespace {

// The settings every category starts from; each category's change overrides some of them.
SynthScan baseScan(int frames) {
  SynthScan job;
  job.scan.frames = frames;
  job.scan.angle = 52;
  job.scan.lensFactor = 0.505;
  job.scan.elevation = 50;
  job.scan.distance = 22;
  job.scan.jitter = 1;
  return job;
}

}  // namespace

std::vector<FrameCategory> frameCategories(int frames) {
  std::vector<FrameCategory> list;
  const auto add = [&](const char* name, auto change, bool object = false) {
    SynthScan job = baseScan(frames);
    change(job);
    // Validation runs after the change, so the checks see the category's final settings.
    validate(job);
    list.push_back({name, job, object});
  };
  add("sharp", [](SynthScan&) {});
  add("dim", [](SynthScan& j) { j.render.exposure = 0.5; });
  add("defocus1", [](SynthScan& j) { j.render.blurSigma = 1; });
  add("defocus2", [](SynthScan& j) { j.render.blurSigma = 2; });
  add("noisy", [](SynthScan& j) { j.render.noiseSigma = 6; });
  add("motion", [](SynthScan& j) { j.render.motionBlur = 5, j.render.motionAngle = 30; });
  add("uneven", [](SynthScan& j) { j.render.gradient = 0.6; });
  add("jpeg", [](SynthScan& j) { j.render.jpegQuality = 40; });
  add("wide", [](SynthScan& j) { j.scan.angle = 70, j.scan.distance = 17, j.scan.lensFactor = 0.49; });
  add("narrow", [](SynthScan& j) { j.scan.angle = 38, j.scan.distance = 30; });
  add(
      "sphere", [](SynthScan& j) { j.object.kind = ObjectKind::Sphere, j.object.radius = 2; }, true);
  add(
      "box", [](SynthScan& j) { j.object.kind = ObjectKind::Box; }, true);
  return list;
}

std::vector<FrameCategory> wideLensCategories(int frames) {
  SynthScan job = baseScan(frames);
  job.scan.angle = 95;
  job.scan.lensFactor = 0.5;
  job.scan.barrel = -0.3;
  job.scan.distance = 11;
  job.scan.aimOffset = 5;
  validate(job);
  // The copy is validated again because its board differs from the job validated above.
  SynthScan nineBySix = job;
  nineBySix.render.board = {9, 6};
  validate(nineBySix);
  return {{"barrel-wide", job, false}, {"barrel-wide-9x6", nineBySix, false}};
}

}  // namespace synth

}  // namespace quorel
