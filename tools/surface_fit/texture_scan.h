#pragma once
// A synthetic scan run through the window's stages (detection, bins,
// volume, mesh) with the built-in settings, and its mesh's colour measured
// against the true object (texture_fit.h). Needs an X display.

#include <optional>
#include <string>

#include "tools/surface_fit/texture_fit.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

struct TextureScan {
  TextureFit fit;
  double scanSeconds = 0;  // the whole scan, from the stream to the mesh
  double meshSeconds = 0;  // its mesh pass: read-back, surface, texture
};

// Renders `job` into the frame stream `streamPath` (YUYV) unless `reuse` and
// the file is there, scans it (with the Mesher's threshold `meshThreshold`
// when given) and measures. Raises what the scan raises, and "texture scan:
// no mesh was made" when the mesh pass fails.
TextureScan scanTexture(const synth::SynthScan& job, const std::string& streamPath, bool reuse,
                        std::optional<float> meshThreshold = std::nullopt);

}  // namespace quorel
