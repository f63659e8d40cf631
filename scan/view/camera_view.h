#pragma once
// The camera view and the volume display: the frame on view at the
// window's full height with the overlay in red, the cube as the frame's
// pose sees it and the detected corners on top; in the 3-D view the cube as
// a box with the slices inside at a debug level.
//
// Runs on the thread that owns the GL context.

#include <cstdint>
#include <memory>
#include <optional>

#include "quorel/gpu_program.h"
#include "quorel/texture_stack.h"
#include "quorel/tree.h"
#include "scan/frames/cube_geometry.h"
#include "scan/frames/stored_frame.h"
#include "scan/frames/stream_checks.h"
#include "scan/view/view_options.h"

namespace quorel {

class VolumeBuilder;

class CameraView {
 public:
  // Compiles the frame and slice programs. Raises compile errors.
  CameraView();

  // The textures of the previous stream are released.
  void streamCleared();
  // Frame textures for a new stream of `shape` (the overlay cleared).
  // Raises GL errors.
  void streamStarted(const StreamShape& shape);
  // The frame's samples become the camera frame on view.
  void showFrame(const pnt& frame);

  void setViewSize(int32_t width, int32_t height);
  void setLevels(const CameraViewLevels& levels) { levels_ = levels; }
  void setSliceDisplay(const std::optional<SliceDisplay>& slices) { slices_ = slices; }

  // The camera frame with the overlay; with `frame` (a stored frame with its
  // "detection") also the cube `cube` as its pose sees it and its corners.
  // Nothing before a stream or without the view size.
  void paint(const pnt* frame, const CubePlacement& cube);
  // The cube `cube` as a box in the current model-view (solid black at a
  // debug level), the volume's slices inside.
  void drawVolume(const CubePlacement& cube, VolumeBuilder& volume);
  // The volume's slices as additive red layers over the unit cube, at a
  // debug level other than 0 once something was back-projected; raises
  // "[scale] not found" then without a slice display (the other drawings
  // leave the slices out without one).
  void drawSlices(VolumeBuilder& volume);
  // The slices seen through `frame`'s pose into the overlay.
  void drawOverlay(const StoredFrame& frame, VolumeBuilder& volume);

  bool hasFrameTextures() const { return frames_ != nullptr; }
  const Texture* frameTexture() const;  // the camera frame, null before a stream

 private:
  std::unique_ptr<gpuProgram> frameProgram_;
  std::unique_ptr<gpuProgram> sliceProgram_;
  std::unique_ptr<TextureStack> frames_;   // 2 x u_1x16, slot 0: the camera frame
  std::unique_ptr<TextureStack> overlay_;  // 2 x float, slot 0: the overlay
  StreamShape shape_;
  int32_t viewWidth_ = 0, viewHeight_ = 0;  // window size, pixels
  CameraViewLevels levels_;
  std::optional<SliceDisplay> slices_;
};

}  // namespace quorel
