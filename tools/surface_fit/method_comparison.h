#pragma once
// Two surface methods on one synthetic scan: the scan runs once through the
// window's stages (detection, bins, volume, mesh) with edges only, then the
// mesh is made again from the same volume with the other method (the
// default one unless told); each mesh is measured against the true object.
// Needs an X display.

#include <optional>
#include <string>

#include "scan/pipeline/scan_settings.h"
#include "tools/surface_fit/surface_fit.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

struct MethodComparison {
  SurfaceFit edges, carving;  // carving: the other method's
  int storedFrames = 0;
  double scanSeconds = 0;     // stream and volume: what both methods share
  double edgesSeconds = 0;    // the mesh pass with edges only
  double carvingSeconds = 0;  // the mesh pass with the other method
};

// Renders `job` into the frame stream `streamPath` (YUYV) unless `reuse` and
// the file is there, scans it with the Mesher's threshold `meshThreshold`
// when given, and measures. Raises what the scan raises, and "comparison:
// no mesh was made" when a pass fails.
MethodComparison compareSurfaceMethods(const synth::SynthScan& job, const std::string& streamPath,
                                       std::optional<float> meshThreshold,
                                       SurfaceMethod other = ScanSettings{}.surface, bool reuse = false);

}  // namespace quorel
