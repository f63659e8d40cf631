/*
 * Connects a SynthScan job to the messages of a frame stream. validate checks the scan, the object
 * and the render settings together. renderScanFrame derives a frame's camera pose from its index
 * and renders the image together with the truth for that same pose. streamHeader, frameMessage and
 * endMessage build the header, per-frame and closing messages, and the header embeds
 * settingsRecord's namespace of every setting under "synth".
 */
#include "tools/synth/synth_scan.h"

#include <string>

#include "quorel/chain.h"

namespace quorel {

namespace synth {
namespace {

// These are written as the header's capture "mode" and are chosen by the sample format.
constexpr int32_t kYuyvMode = 3, kLumaMode = 0;

// The name written as "object" in the settings record. The return after the switch covers values
// outside the enum.
const char* objectName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::None: return "none";
    case ObjectKind::Sphere: return "sphere";
    case ObjectKind::Box: return "box";
    case ObjectKind::Vase: return "vase";
    case ObjectKind::Bowl: return "bowl";
    case ObjectKind::Parts: return "parts";
  }
  return "none";
}

}  // namespace

void validate(const SynthScan& job) {
  validateScan(job.scan);
  validateShape(job.object);
  validateSettings(job.render);
}

SynthFrame renderScanFrame(const SynthScan& job, int index) {
  const FramePose pose = framePose(job.scan, index);
  // The frame index also selects the noise stream, so frames get different noise that repeats for
  // the same seed and index.
  return SynthFrame{renderFrame(pose.camera, job.object, job.render, static_cast<uint64_t>(index)),
                    frameTruth(pose.camera, job.object, index, pose.pageAzimuth)};
}

pnt streamHeader(const SynthScan& job, SampleFormat format) {
  const ScanSettings& s = job.scan;
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", s.width);
  header.addInt("dataY", s.height);
  header.addString("dataFormat", "CPU::u_1x16");
  cNameSpace capture;
  capture.addInt("count_max", s.frames);
  capture.addInt("mode", format == SampleFormat::Yuyv ? kYuyvMode : kLumaMode);
  header.addNameSpace("capture", capture);
  // Only YUYV streams name a video format; luma streams leave it out.
  if (format == SampleFormat::Yuyv) header.addString("VideoFormat", "YUYV16");
  header.addNameSpace("synth", settingsRecord(job).rNs());
  return header;
}

pnt settingsRecord(const SynthScan& job) {
  const ScanSettings& s = job.scan;
  pnt record = pnt::make(tNameSpace);
  // Written in this fixed order, all as doubles, including the object sizes whatever the kind.
  const std::pair<const char*, double> values[] = {
      {"elevation", s.elevation},
      {"distance", s.distance},
      {"angle", s.angle},
      {"lensFactor", s.lensFactor},
      {"startAzimuth", s.startAzimuth},
      {"turn", s.turn},
      {"jitter", s.jitter},
      {"radius", job.object.radius},
      {"boxX", job.object.boxSize.x},
      {"boxY", job.object.boxSize.y},
      {"boxZ", job.object.boxSize.z},
      {"blur", job.render.blurSigma},
      {"noise", job.render.noiseSigma},
      {"gradient", job.render.gradient},
      {"exposure", job.render.exposure},
      {"motion", job.render.motionBlur},
      {"motionAngle", job.render.motionAngle},
      {"shadow", job.render.shadow},
  };
  for (const auto& [name, value] : values) record.addDouble(name, value);
  // Written only when used, so that the records of earlier scans stay as they were.
  if (s.barrel != 0) record.addDouble("barrel", s.barrel);
  if (s.aimOffset != 0) record.addDouble("aimOffset", s.aimOffset);
  record.addInt("frames", s.frames);
  record.addInt("supersample", job.render.supersample);
  record.addInt("jpeg", job.render.jpegQuality);
  record.addString("look", job.render.look == Look::Ideal ? "ideal" : "camera");
  // Seeds are 64-bit; the tree has no 64-bit integer type.
  record.addString("noiseSeed", std::to_string(job.render.seed));
  // From the command line both seeds come from one -seed, but each is recorded on its own.
  record.addString("jitterSeed", std::to_string(s.seed));
  record.addString("object", objectName(job.object.kind));
  return record;
}

pnt frameMessage(const SynthFrame& frame, SampleFormat format) {
  pnt message = makeMessage(DataMessage);
  // The image goes out in the chosen sample format, and the frame's truth travels in the same
  // message.
  message.addArray("data", frameSamples(frame.image, format));
  message.addNameSpace("truth", truthMap(frame.truth).rNs());
  return message;
}

pnt endMessage() { return makeMessage(EndMessage); }

}  // namespace synth

}  // namespace quorel
