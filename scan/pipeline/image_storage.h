#pragma once
// ImageStorage, the frame store: receives the stream of camera frames (from
// the camera's capture step or a saved frame stream file), has the
// detection step give each its pose, keeps the frames whose pose was found
// sorted into 256 angle bins, builds the GPU back-projection volume from
// them, makes the textured mesh and draws the camera view and the volume.
//
// Four parts with one concern each do the work, each with its own state:
// the frame intake (frame_intake.h: the stream, detection and bins), the
// volume builder (volume_builder.h), the camera view (camera_view.h) and
// the mesh pass (mesh_pass.h). A failure in one leaves the others as they
// were. The store adds the frame on view; it runs the stage it is asked to
// run and reports through StoreEvents when a stream or a build is done: the
// order of the stages is its owner's (scan_session.h).
//
// Everything here runs on the thread that owns the GL context; the GPU
// context (initGPU) and the handle registry must exist before construction.
// What the store takes from the configuration comes in as ScanSettings.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "quorel/chain.h"
#include "scan/frames/frame_intake.h"
#include "scan/pipeline/mesh_pass.h"
#include "scan/pipeline/scan_settings.h"
#include "scan/pipeline/store_events.h"
#include "scan/view/camera_view.h"
#include "scan/view/mask_overlay.h"
#include "scan/volume/build_cursor.h"
#include "scan/volume/volume_builder.h"

namespace quorel {

class CarvedHull;

class ImageStorage : public cChain, private IntakeHooks {
 public:
  // Compiles the frame, slice and back-projection programs and makes the
  // cleared 256 x 256 x 256 volume. Raises GL and compile errors.
  ImageStorage(StoreEvents& events, const ScanSettings& settings = {});
  ~ImageStorage() override;

  // New settings: the cube size is read anew by the next build and drawing
  // (the volume keeps the size it was built with), the Mesher's by the next
  // mesh pass.
  void setSettings(const ScanSettings& settings);
  const ScanSettings& settings() const { return settings_; }
  // Where the files of a debug level go ("res.ns" of every build,
  // "debug.obj" of every mesh pass): beside the output the user chose.
  // Empty, as at first: the working folder.
  void setDebugFolder(const std::filesystem::path& folder) { debugFolder_ = folder; }
  const std::filesystem::path& debugFolder() const { return debugFolder_; }

  // The frame stream (frame_intake.h): header, frames, end.
  void onEvent(const pnt& message) override;
  bool addFrame(const pnt& message);
  void startSource(const std::optional<std::string>& fileName);
  bool pumpSource(bool stop);
  void saveRaw(const std::string& fileName) const;
  // The mesh made last as one record (MeshPass::save); failures as saveRaw.
  void saveResult(const std::string& fileName) const;

  // The volume from every binned frame, each weighted 1 / the frames of its
  // bin: the build in steps (below) run to its end in one call, redrawing
  // the window every 10 bins. Does nothing while a stream runs, a build or
  // a mesh pass is under way, or without stored frames ("no captured
  // frames"); raises "ImageStorage: bad cube size" when the size is not
  // positive and finite. A failed build leaves the volume as it was.
  void buildVolume();
  // The build in steps, so that a window can answer in between:
  // beginVolumeBuild takes the binned frames and a new volume beside the
  // built one (false, and nothing begun, where buildVolume does nothing);
  // each stepVolumeBuild back-projects at most `maxFrames` more frames (and
  // with `showBins` redraws after every tenth bin) and answers true while
  // frames remain; the step that ends the build puts the new volume in
  // place, redraws and reports the volume done (StoreEvents::stageDone).
  // cancelVolumeBuild drops the new volume: the built volume and the mesh
  // made from it stay as they were. A new stream cancels a build too. A
  // step that raises cancels the build. However the build is cut into
  // steps, the finished volume is the same, byte for byte. Progress goes to
  // progressTitle("Building volume") and progressValue.
  bool beginVolumeBuild();
  bool stepVolumeBuild(int32_t maxFrames, bool showBins = false);
  void cancelVolumeBuild();
  bool buildingVolume() const { return build_.has_value(); }
  // Frames back-projected and frames to back-project in the build under
  // way (0, 0 without one).
  int32_t buildFramesDone() const { return build_ ? build_->framesDone() : 0; }
  int32_t buildFrameCount() const { return build_ ? build_->frameCount() : 0; }
  float buildFraction() const { return build_ ? build_->fraction() : 0.0f; }
  // Shows frame `index` (clamped to the stored frames); inside a build's
  // step also back-projects it with `weight`, otherwise (also between the
  // steps of a build) renders the overlay.
  void processFrame(int32_t index, float weight = 1);
  // With a debug level other than 0, writes the volume to "res.ns" in the
  // debug folder; failures are reported on diag(), the old file is kept.
  void dumpVolume();
  // The volume as a frame stream (volume_builder.h).
  void writeVolume(const std::string& fileName);

  // The mesh making pass (mesh_pass.h) over the volume and the stored
  // frames, with the carving method bounded by the hull they carve too: the
  // pass in steps (below) run to its end in one call. True when a new mesh
  // is in result().
  bool makeMesh0();
  // The pass in steps (MeshPass::begin), so that a window can answer in
  // between; false, and nothing begun, when the Mesher refuses its header.
  // Each stepMeshPass does at most `maxPieces` pieces of it;
  // cancelMeshPass drops it and the mesh stays as it was. A new stream
  // cancels it too, and no volume build begins while it runs. However the
  // pass is cut into steps, the finished mesh is the same.
  bool beginMeshPass();
  MeshStep stepMeshPass(int32_t maxPieces) { return mesh_.step(maxPieces); }
  void cancelMeshPass() { mesh_.cancel(); }
  bool makingMesh() const { return mesh_.running(); }
  float meshFraction() const { return mesh_.fraction(); }
  int32_t meshPiecesDone() const { return mesh_.piecesDone(); }
  // The hull the binned frames carve in the volume's cube (carved_hull.h);
  // none without frames.
  std::unique_ptr<CarvedHull> carveHull() const;

  // Camera view and volume display (camera_view.h), drawn by the
  // application's scene; the window's size comes first.
  void setViewSize(int32_t width, int32_t height) { view_.setViewSize(width, height); }
  void paint();
  // The cube as a box, with the slices inside at a debug level. Nothing
  // while busy or before a frame.
  void drawVolume();
  void drawSlices();
  // The slices seen through frame `index`'s pose into the overlay.
  void drawOverlay(int32_t index);
  // The page mask of the frame on view over the camera view (mask_overlay.h)
  // when the settings ask for it; nothing before a frame.
  void drawPageMask(int32_t viewWidth, int32_t viewHeight);

  // A stream delivers frames or the volume is being built.
  bool busy() const { return intake_.streaming() || buildingVolume(); }
  bool streaming() const { return intake_.streaming(); }
  int32_t storedFrames() const { return static_cast<int32_t>(intake_.frames().size()); }
  int32_t currentFrame() const { return currentFrame_; }  // the frame on view
  // Where the cube stands now (the settings' size), and where it stood for
  // the volume that was built last.
  CubePlacement cube() const;
  const CubePlacement& volumeCube() const { return volume_.cube(); }
  // The mesh made last (MeshPass::result), empty before.
  const TriangleMesh& result() const { return mesh_.result(); }
  std::shared_ptr<const TriangleMesh> sharedResult() const { return mesh_.sharedResult(); }

  // The parts, to read (tools and tests).
  const FrameIntake& intake() const { return intake_; }
  const CameraView& view() const { return view_; }
  VolumeBuilder& volume() { return volume_; }
  // The next frame taken is shown in the camera view.
  void showNextFrame() { intake_.showNextFrame(); }
  // Told of every stream and stored frame (frame_observer.h); null: nobody.
  void setFrameObserver(FrameObserver* observer) { intake_.setObserver(observer); }

 private:
  // Whether the mesh pass carves: a carving method, on any board.
  bool carving() const;
  void streamCleared() override;
  void streamStarted(const StreamShape& shape) override;
  void showFrame(const pnt& frame) override;
  void frameRead(int32_t index) override { events_.showFrameIndex(index); }
  void frameStored(int32_t index) override { currentFrame_ = index; }
  void streamEnded() override { events_.stageDone(ScanStage::Stream); }
  void showProgress(int32_t bin);
  // The end of a build: the new volume in place (dumped at a debug level),
  // the window redrawn and the volume reported done.
  void completeVolume();
  // What the mesh pass textures from: the stored frames and their bins.
  TextureSource textureSource() const;
  // Stored frame `index`, clamped to the stored frames (at least one).
  const StoredFrame& storedFrame(int32_t index) const;

  StoreEvents& events_;
  ScanSettings settings_;
  std::filesystem::path debugFolder_;
  FrameIntake intake_;
  VolumeBuilder volume_;
  CameraView view_;
  MeshPass mesh_;
  MaskOverlay maskOverlay_;
  int32_t currentFrame_ = 0;  // the frame on view
  int32_t lastBin_ = 0;       // bin of the frame processFrame handled last
  std::optional<BuildCursor> build_;  // the volume build under way
  bool projecting_ = false;           // a build's step is back-projecting frames
};

}  // namespace quorel
