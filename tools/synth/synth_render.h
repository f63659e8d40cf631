#pragma once
// CPU renderer of the printed page, the table and the object as the
// synthetic camera sees them. Deterministic: the same camera, shape,
// settings and frame index give the same bytes.
//
// Each pixel is the mean of supersample x supersample rays spread evenly over
// its square (pixel (i, j) covers [i - 0.5, i + 0.5] x [j - 0.5, j + 0.5]).
// The page is lit evenly; the object is lit from the camera plus ambient
// light. Then, in this order: the lighting gradient, the blur, the luma
// noise, rounding to 8 bits.

#include <cstdint>
#include <vector>

#include "tools/synth/synth_camera.h"
#include "tools/synth/synth_object.h"

namespace synth {

struct RenderSettings {
  int supersample = 4;      // rays per pixel along each axis, 1..16
  double blurSigma = 0.0;   // Gaussian blur, pixels, 0..20 (0: none)
  double noiseSigma = 0.0;  // Gaussian noise on luma, grey levels, 0..100
  double gradient = 0.0;    // brightness ramps from 1 - g/2 to 1 + g/2 across the frame, -1..1
  uint64_t seed = 1;        // noise seed; each frame index draws its own sequence
};

// Largest frame edge the renderer accepts, pixels.
inline constexpr int kMaxFrameEdge = 4096;

// One frame in full-resolution Y'CbCr (BT.601 full range, as JPEG), planes
// of width x height bytes, row-major from the top row.
struct YuvFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> y, cb, cr;
};

// Raises "synth: ..." on settings outside the ranges above.
void validateSettings(const RenderSettings& settings);

// Reflected light (r, g, b), 0..1, seen along the camera ray at a raw pixel
// position: object, page, table, or the dim room above the horizon.
Imath::V3d traceRay(const SynthCamera& camera, const ObjectShape& shape, const Imath::V2d& raw);

// Renders one frame. Raises on invalid settings or a frame edge above
// kMaxFrameEdge.
YuvFrame renderFrame(const SynthCamera& camera, const ObjectShape& shape, const RenderSettings& settings,
                     uint64_t frameIndex);

}  // namespace synth
