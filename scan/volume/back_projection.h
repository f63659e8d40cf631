#pragma once
// The GPU back-projection: adds one frame's edge image to every slice of the
// volume, each voxel gaining weight x the edge value at the raw camera pixel
// that sees it.
//
// The volume is a TextureStack of one-channel float slices; slice j of n
// lies at w = j / n, its texel (x, y) covers u in [x/W, (x+1)/W) and v in
// [y/H, (y+1)/H). Each slice is drawn as a 32 x 32 grid of the unit square;
// the camera pixel is computed at the grid vertices and interpolated.
// One pass draws a run of slices at once (multiple render targets) straight
// into their slots, adding to what they hold by blending: llvmpipe pays for
// every pass and every change of target, far more than for the fragments.
// The sum is the one of a pass per slice up to float rounding.

#include <array>
#include <cstdint>

#include "geometry/lens_model.h"
#include "geometry/matrix4.h"
#include "quorel/gpu_program.h"
#include "scan/volume/slice_targets.h"

namespace quorel {

class Texture;
class TextureStack;

struct BackProjectionFrame {
  Matrix4 volumeToClip;              // O: projection x model-view x cube placement
  std::array<double, 4> viewport{};  // the pose model's viewport (x, y, width, height), pixels
  LensModel lens;
  float weight = 1;  // "updateF": 1 / the frames of the frame's bin
};

// Loads a column-major 4 x 4 matrix into the uniform "O2Text" of `program`
// (bound); a missing uniform prints "No such uniform named".
void setO2Text(const gpuProgram& program, const Matrix4& matrix);

// Clears slots first .. first + count - 1 of `stack` to 0, whatever clear
// colour the window drawing left in force (it is restored afterwards).
void clearSlotsToZero(TextureStack& stack, int32_t first, int32_t count);

class BackProjection {
 public:
  // Compiles the program for runs of `slicesPerPass` slices, or of as many
  // as the driver can draw at once (at most kMostSlicesPerPass) for 0. Raises "BackProjection: %d slices per pass,
  // 0..%d allowed" or gpuProgram's compile messages.
  explicit BackProjection(int slicesPerPass = 0);

  static constexpr int kMostSlicesPerPass = 8;

  // volume[j] += weight x edges(camera pixel of each texel), for every slice.
  // `edges` is the frame's edge image (one float channel, row 0 the frame's
  // top). The slots stay where they are (no swap); the work texture is not
  // used. Leaves no program bound, blending as it was and drawing to the
  // window; raises GL errors.
  void run(TextureStack& volume, const Texture& edges, const BackProjectionFrame& frame);

  int slicesPerPass() const { return slicesPerPass_; }

 private:
  void setUniforms(const BackProjectionFrame& frame, int32_t slices);

  SliceTargets targets_;
  int slicesPerPass_ = 1;
  gpuProgram program_;
};

}  // namespace quorel
