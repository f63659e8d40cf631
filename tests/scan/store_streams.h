#pragma once
// Frame streams for the store's tests, made without the detection: frames
// carry the "detection" map of a synthetic camera's true pose, so the store
// bins them without detecting anything.

#include <cstdint>
#include <string>
#include <vector>

#include "quorel/tree.h"
#include "scan/pipeline/scan_settings.h"
#include "scan/pipeline/store_events.h"
#include "tools/synth/synth_camera.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

// A camera `distance` cells from the page centre at `azimuth` degrees around
// it and `elevation` degrees above the page, looking at the centre.
synth::SynthCamera orbitCamera(double azimuth, int32_t width, int32_t height, double lensFactor = 0.5,
                               double elevation = 40, double distance = 20);

// The detection map of a true pose: the pose keys, the lens keys, "res"
// 0.1, "nres" 1 and "resultOK" with every corner missing.
pnt detectionOf(const CameraPose& pose);
inline pnt detectionOf(const synth::SynthCamera& camera) { return detectionOf(camera.detectionPose()); }

// A small scan of the sphere on the page: `frames` frames of 160 x 120,
// not supersampled.
synth::SynthScan smallSphereScan(int frames);

// Frame `index` of a synthetic scan as a luma frame message carrying the
// detection map of its true pose.
pnt renderedFrame(const synth::SynthScan& job, int index);

// A luma stream header (no "VideoFormat") of width x height.
pnt lumaHeader(int32_t width, int32_t height);
// A frame of width x height samples all `sample`, with `detection` when it
// is not empty.
pnt frameWith(int32_t width, int32_t height, const pnt& detection, uint16_t sample = 32768);

// The store's settings with the cube size, the slice display at scale 1
// and offset 0, and the surface of edges only.
ScanSettings storeSettings(float cubeSize);

// Stages the store reported done and the redraws it asked for, kept for the
// test to look at.
class RecordingEvents : public StoreEvents {
 public:
  void stageDone(ScanStage stage) override { done.push_back(stage); }
  void redraw() override;
  void showFrameIndex(int32_t index) override;
  // How many times this stage was reported done.
  int count(ScanStage stage) const;

  std::vector<ScanStage> done;
  int displays = 0;
  std::vector<int32_t> sliderValues;
  // When set, thrown by the next showFrameIndex / redraw.
  const char* failSlider = nullptr;
  const char* failDisplay = nullptr;
};

}  // namespace quorel
