#pragma once
// CPU renderer of the printed page, the table and the object as the
// synthetic camera sees them. Deterministic: the same camera, shape,
// settings and frame index give the same bytes.
//
// Each pixel is the mean of supersample x supersample rays spread evenly over
// its square (pixel (i, j) covers [i - 0.5, i + 0.5] x [j - 0.5, j + 0.5]).
// The page is lit evenly; the object is lit from the camera plus ambient
// light. With a shadow, a lamp fixed in the room beside the camera (60
// degrees round from it, 55 degrees above the page) casts the object's
// shadow on the page: shadowed page keeps 1 - shadow of its light. Then, in this order: the lighting gradient (and, in the camera
// look, the lens's light falloff), the defocus blur, the motion blur, the
// levels of the look, the luma noise, rounding to 8 bits, the JPEG blocks
// (luma only: the scanner reads luma).
//
// Looks:
//   Camera (default): what a webcam gives of a printed page under room
//     light: limited-range levels, ink at about luma 60 and paper at about
//     218 in the frame centre at exposure 1, the brightness falling to 80 %
//     in the frame corners; luma is clipped to 16..235, chroma to 16..240.
//   Ideal: reflectance 1 is grey level 255 over the full range 0..255
//     (ink 15, paper 230), no falloff, exposure ignored. The frames of
//     earlier versions of this renderer, byte for byte.

#include <cstdint>
#include <vector>

#include "quorel/frame_size.h"
#include "tools/synth/printed_page.h"
#include "tools/synth/synth_camera.h"
#include "tools/synth/synth_object.h"

namespace quorel {

namespace synth {

enum class Look : uint8_t { Camera, Ideal };

struct RenderSettings {
  int supersample = 4;       // rays per pixel along each axis, 1..16
  double blurSigma = 0.0;    // defocus: Gaussian blur, pixels, 0..20 (0: none)
  double noiseSigma = 0.0;   // Gaussian noise on luma, grey levels, 0..100
  double gradient = 0.0;     // uneven light: brightness ramps from 1 - g/2 to 1 + g/2 across the frame, -1..1
  uint64_t seed = 1;         // noise seed; each frame index draws its own sequence
  Look look = Look::Camera;
  double exposure = 1.0;     // camera look: light on the page, 0.1..2 (0.5: a dim room)
  double motionBlur = 0.0;   // length of the smear, pixels, 0..40 (0: none)
  double motionAngle = 0.0;  // its direction in the frame, degrees (0: along the rows, 90: down)
  int jpegQuality = 0;       // JPEG blocks at this quality, 1..100 (0: none)
  double shadow = 0.0;       // light the object's shadow takes from the page, 0..1 (0: no shadow)
  // The board printed on the page (3..20 corners a side). The camera path,
  // the object and the truth keep the printed page's centre and its 12 x 7
  // corners: a test of another board projects that board's corners itself.
  PageBoard board = {};
};

// One frame in full-resolution Y'CbCr (BT.601 full range, as JPEG), planes
// of width x height bytes, row-major from the top row.
struct YuvFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> y, cb, cr;
};

// Raises "synth: ..." on settings outside the ranges above.
void validateSettings(const RenderSettings& settings);

// The Y'CbCr levels (0..255, before noise, rounding and the look's limits)
// the camera gives light `grey` reaching it: (r, g, b) in grey levels, 255
// for the full light reflectance 1 returns, under the look and exposure of
// `settings`.
struct YuvLevels {
  double y, cb, cr;
};
YuvLevels cameraLevels(const Imath::V3d& grey, const RenderSettings& settings);

// Reflected light (r, g, b), 0..1, seen along the camera ray at a raw pixel
// position: object, page (with `board` printed on it, darkened by `shadow`
// where the object hides the lamp), table, or the dim room above the
// horizon.
Imath::V3d traceRay(const SynthCamera& camera, const ObjectShape& shape, const Imath::V2d& raw,
                    const PageBoard& board = {}, double shadow = 0.0);

// The unit direction from the page towards the lamp that casts the shadow.
Imath::V3d lampDirection(const SynthCamera& camera);

// Renders one frame. Raises on invalid settings or a frame edge above
// kMaxFrameEdge (quorel/frame_size.h: the largest frame the scanner takes).
YuvFrame renderFrame(const SynthCamera& camera, const ObjectShape& shape, const RenderSettings& settings,
                     uint64_t frameIndex);

}  // namespace synth

}  // namespace quorel
