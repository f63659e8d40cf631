/*
 * Builds the inputs and observers for the store's tests: cameras circling a fixed centre, small
 * sphere scans, luma headers and frames whose "detection" map comes from a known pose, store
 * settings, and an event sink. renderedFrame renders a scan frame and attaches its true pose's
 * map, while frameWith fills every sample with one value. RecordingEvents keeps lists and counters
 * that a test reads once the store has run.
 */
#include "scan/store_streams.h"

#include <algorithm>
#include <cmath>

#include "detect/detection.h"
#include "geometry/matrix4.h"
#include "quorel/chain.h"

namespace quorel {

synth::SynthCamera orbitCamera(double azimuth, int32_t width, int32_t height, double lensFactor, double elevation,
                               double distance) {
  // Degrees become radians, so azimuth 90 and elevation 0 place the camera at the centre plus (0,
  // distance, 0).
  const double a = azimuth * kPi / 180, e = elevation * kPi / 180;
  const Imath::V3d centre(5.5, 3.0, 0);
  const Imath::V3d position =
      centre + Imath::V3d(std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e)) * distance;
  return synth::SynthCamera(width, height, 50, lensFactor, position, centre);
}

pnt detectionOf(const CameraPose& p) {
  Detection d;
  d.pose = p;
  d.res = 0.1f;
  return detectionMap(d);
}

synth::SynthScan smallSphereScan(int frames) {
  synth::SynthScan job;
  job.scan.frames = frames;
  job.scan.width = 160;
  job.scan.height = 120;
  job.object.kind = synth::ObjectKind::Sphere;
  job.render.supersample = 1;
  return job;
}

pnt renderedFrame(const synth::SynthScan& job, int index) {
  const synth::SynthFrame frame = synth::renderScanFrame(job, index);
  pnt f = makeMessage(0x1005);
  f.addArray("data", synth::frameSamples(frame.image, synth::SampleFormat::Luma));
  f.addNameSpace("detection", detectionOf(frame.truth.pose).rNs());
  return f;
}

pnt lumaHeader(int32_t width, int32_t height) {
  pnt h = makeMessage(0x1001);
  h.addInt("dataX", width);
  h.addInt("dataY", height);
  return h;
}

pnt frameWith(int32_t width, int32_t height, const pnt& detection, uint16_t sample) {
  pnt f = makeMessage(0x1005);
  cArray& data = f.addArray("data", cArray(tUshort, width, height, 1)).rCa();
  // The count covers width x height x 1 samples, so a 160 x 120 frame gets 19200 writes.
  for (int64_t i = 0; i < data.count(); ++i) data.as<uint16_t>()[i] = sample;
  // With an empty map the frame carries no "detection" entry at all.
  if (!detection.empty()) f.addNameSpace("detection", detection.rNs());
  return f;
}

ScanSettings storeSettings(float cubeSize) {
  ScanSettings settings;
  settings.cubeSize = cubeSize;
  settings.slices = SliceDisplay{1.0f, 0.0f};
  // The volume the tests write holds shapes the frames do not show: the
  // edges alone make the mesh, as the specified pass does.
  settings.surface = SurfaceMethod::Edges;
  return settings;
}

void RecordingEvents::redraw() {
  ++displays;
  // The redraw is counted before the throw, and the message is cleared first, so only this one
  // call fails.
  if (const char* message = failDisplay) {
    failDisplay = nullptr;
    throw message;
  }
}

void RecordingEvents::showFrameIndex(int32_t index) {
  sliderValues.push_back(index);
  // The index is recorded even when this call throws.
  if (const char* message = failSlider) {
    failSlider = nullptr;
    throw message;
  }
}

int RecordingEvents::count(ScanStage stage) const {
  return static_cast<int>(std::count(done.begin(), done.end(), stage));
}

}  // namespace quorel
