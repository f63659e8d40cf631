#pragma once
// The GPU back-projection volume: 256 slices of 256 x 256 float texels over
// the cube placement it was built with, and the back-projection of a
// frame's edge image into it.
//
// Everything here runs on the thread that owns the GL context; the GPU
// context (initGPU) must exist before construction.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "geometry/camera_pose.h"
#include "quorel/texture_stack.h"
#include "quorel/tree.h"
#include "scan/frames/cube_geometry.h"
#include "scan/frames/stored_frame.h"
#include "scan/frames/stream_checks.h"
#include "scan/volume/back_projection.h"
#include "scan/volume/edge_image.h"

namespace quorel {

inline constexpr int32_t kVolumeSide = 256;  // texels per slice side and slices

// The volume stream's header: {"eventType" 0x1001, "dataX" 256, "dataY"
// 256, "bp" {"imageThick" sizeZ / sizeX, "rfov_mm" 256}}.
pnt volumeStreamHeader(const CubePlacement& cube);

class VolumeBuilder {
 public:
  // Compiles the back-projection program and makes the cleared volume.
  // Raises GL and compile errors.
  VolumeBuilder();

  // A new build over `cube` from frames of `shape`, into a cleared volume
  // of its own beside the built one, which stays readable and drawable
  // until finish(). A build under way is dropped first. Raises GL errors.
  void begin(const CubePlacement& cube, const StreamShape& shape);
  // The new volume += weight x the edge image of `frame` (its samples
  // checked against the shape of begin) seen through its pose, with the
  // lens of that pose. Only between begin and finish or cancel. Raises GL
  // errors.
  void backProject(const StoredFrame& frame, float weight);
  // Allocates the memory of the next build now (the start of a window), so
  // that its begin does not stall; every build after the first reuses it.
  void reserveNext();
  // The new volume and its placement replace the built ones.
  void finish();
  // Drops the new volume: the built one and its placement stay as they were.
  void cancel() {
    if (next_) spare_ = std::move(next_);
  }
  // Between begin and finish or cancel.
  bool building() const { return next_ != nullptr; }
  // The placement of the build under way, else of the built volume.
  const CubePlacement& buildCube() const { return building() ? nextCube_ : cube_; }

  // Reads the volume back one slice at a time and hands each to `use` as a
  // frame message {"data" tUshort 256 x 256 x 1 of volumeSample values,
  // "eventType" 0x1005}; the message is reused from slice to slice, so the
  // whole volume is never held on the CPU. Raises GL errors.
  void forEachSlice(const std::function<void(const pnt& slice)>& use);
  // The same for slices first .. first + count - 1 only (within 0 ..
  // kVolumeSide), so that a reader can take the volume a few slices at a
  // time.
  void forSlices(int32_t first, int32_t count, const std::function<void(const pnt& slice)>& use);
  // The volume as a frame stream: the header {"dataX" 256, "dataY" 256,
  // "eventType" 0x1001, "bp" {"imageThick", "rfov_mm" 256}}, 256 slices
  // and the end {"eventType" 0x1004}. Raises "write error" or GL errors; a
  // failed save leaves the old file.
  void write(const std::string& fileName);

  // A new stream: the slices hold nothing of it to scale the display by.
  void streamStarted() { sliceScale_ = 0; }
  // The divisor of the slice display's scale: 0 before any back-projection
  // of the current stream, 256 after.
  float sliceScale() const { return sliceScale_; }
  // The placement the volume was built with; the mesh pass reads it.
  const CubePlacement& cube() const { return cube_; }
  // The slices of the built volume, for the display and for tools and
  // tests that fill them.
  TextureStack& slices() { return *volume_; }

 private:
  std::unique_ptr<TextureStack> volume_;  // 256 slices of 256 x 256 floats
  std::unique_ptr<TextureStack> next_;    // the volume being built, null between builds
  // The texture memory of the volume before the last build (or of a
  // cancelled one), reused by the next build: a second volume is held from
  // the first build on.
  std::unique_ptr<TextureStack> spare_;
  std::unique_ptr<TextureStack> edges_;   // the frame's edge image, frame sized
  std::unique_ptr<BackProjection> backProjection_;
  EdgeImageMaker edgeMaker_;
  StreamShape shape_;
  CubePlacement cube_;
  CubePlacement nextCube_;
  bool projected_ = false;  // the build under way back-projected a frame
  float sliceScale_ = 1e-4f;
};

}  // namespace quorel
