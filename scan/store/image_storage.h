#pragma once
// ImageStorage, the frame store: receives the stream of camera frames (from
// the camera's capture step or a saved frame stream file), has the detection
// step give each its pose, keeps the frames whose pose was found sorted into
// 256 angle bins (at most 8 a bin), builds the GPU back-projection volume
// from them and draws the camera view and the volume.
//
// Messages (onEvent): the stream header {"eventType" 0x1001, "dataX",
// "dataY", "VideoFormat" when the samples are YUYV pairs}, frames
// {"eventType" 0x1005, "data" tUshort dataX x dataY x 1, "detection" once
// found} and the end {"eventType" 0x1004}. A saved frame stream is these
// messages as intern records, header first.
//
// Everything here runs on the thread that owns the GL context; the GPU
// context (initGPU) and the handle registry must exist before construction.
// Calls into the application go through StoreEvents. The fields are public:
// the mesh making pass works on the frames, bins and volume slices.
//
// Frames taken from a stream are checked first: a header with a frame size
// outside 2..4096 (or an odd YUYV width) raises "frame size %d x %d outside
// 2..4096" / "YUYV frames need an even width, not %d"; a frame whose "data"
// or "detection" does not fit the header is skipped with a line on diag(),
// never uploaded or stored.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "detect/pose_matrix.h"
#include "quorel/bio.h"
#include "quorel/chain.h"
#include "quorel/gpu_program.h"
#include "quorel/texture_stack.h"
#include "scan/store/back_projection.h"
#include "scan/store/cube_geometry.h"
#include "scan/store/edge_image.h"
#include "scan/store/store_events.h"
#include "scan/store/stream_checks.h"
#include "scan/stream_place.h"

class CpuDet;
class CpuCapture;

inline constexpr int32_t kVolumeSide = 256;  // texels per slice side and slices

class ImageStorage : public cChain {
 public:
  // Compiles the frame, slice and back-projection programs, reads the cube
  // size ("image"/"cube_size"/"value" of the configuration root; "[%s] not
  // found" when missing) and makes the cleared 256 x 256 x 256 volume.
  // Raises GL and compile errors.
  explicit ImageStorage(StoreEvents& events);
  ~ImageStorage() override;

  // Header: a new stream (bins and frames emptied, frame textures and a new
  // detector made). Frame: detection when it has none, upload when showFrame
  // is set, then addFrame. End: the detector's time report, the end kept
  // in endInfo, "EVENT_BP" queued. Frames before any header are ignored.
  // Raises for a bad header (above), tree and GL errors.
  void onEvent(const pnt& message) override;
  // Reads the frame's pose into `pose`, moves the frame slider to the frame
  // and stores it in its angle bin; false when it has no "detection", its
  // pose or the cube size is not finite (the frame is not binned), or its
  // bin is full.
  bool addFrame(const pnt& message);

  // With a file name: the file source (read by the pumps); raises "read
  // error" when it cannot be opened. Without: the camera through the
  // capture step; a start failure prints "error capture" and the message.
  // A source that was running is released first.
  void startSource(const std::optional<std::string>& fileName);
  // Feeds up to four frames of the running source (the fourth is shown);
  // true while it has more. `stop` ends a camera capture at once. A camera
  // error prints "error11 " and the message and ends the stream as stop
  // does. At the end of a file (or a damaged record) the stream ends as if
  // the file held its end message; when no frame was stored it prints
  // "Image Read Error" on standard error and raises "No images Error: "
  // followed by why: sourceProblem, or that the file holds no header or no
  // frame with a pose. A damaged record or a skipped frame of a file is
  // reported on diag() with the file and the record (StreamPlace). Records
  // of a file before its header are skipped (they would join the previous
  // stream); a file without a header leaves the previous stream as it was
  // and raises "No images Error: ..." too.
  bool pumpSource(bool stop);

  // Saved frame stream: header, every stored frame, endInfo. Raises "write
  // error" and the writer's tree errors; a failed save leaves the old file.
  void saveRaw(const std::string& fileName) const;
  // The result tree as one record; failures as saveRaw.
  void saveResult(const std::string& fileName) const;

  // The volume from every binned frame, each weighted 1 / the frames of its
  // bin; then "EVENT_MM" is queued. Does nothing while a stream runs or a
  // build is under way, or without stored frames ("no captured frames");
  // raises "ImageStorage: bad cube size" when the configured size is not
  // positive and finite. The building flag is cleared on every exit.
  void buildVolume();
  // Shows frame `index` (clamped to the stored frames); during a build also
  // back-projects it with `weight`, otherwise renders the overlay.
  void processFrame(int32_t index, float weight = 1);
  // With a debug level other than 0, writes the volume to "res.ns";
  // failures are reported on diag(), the old file is kept.
  void dumpVolume();
  // The volume as a frame stream: the header {"dataX" 256, "dataY" 256,
  // "eventType" 0x1001, "bp" {"imageThick", "rfov_mm" 256}}, 256 slices
  // {"data" tUshort 256 x 256 x 1 of volumeSample values, "eventType"
  // 0x1005} and the end {"eventType" 0x1004}. Raises "write error" or GL
  // errors; a failed save leaves the old file.
  void writeVolume(const std::string& fileName);

  // The mesh making pass: the volume through a new Mesher (header:
  // mesherHeader), its first mesh textured from eight stored frames
  // (texture_mapping.h), "debug.obj" in the working directory at a debug
  // level other than 0. True when the new mesh is in `result`; on failure
  // (the Mesher's end fails: "error create mesh"; no mesh; tree or GL
  // errors: the message and " mess") it prints the reason and `result`
  // keeps the previous mesh.
  bool makeMesh0();

  // Camera view and volume display (drawn by the application's scene).
  // The camera frame at the window's full height with the overlay in red,
  // the cube and the detected corners of the frame on view on top. Needs
  // viewWidth and viewHeight set.
  void paint();
  // The cube as a box in the current model-view, with the slices inside at
  // a debug level other than 0. Nothing while busy or before a frame.
  void drawVolume();
  // The 256 slices as additive red layers over the unit cube (debug level
  // other than 0 only). Raises "[scale] not found" / "[offset] not found"
  // without "image"/"scale"/"value" and "image"/"offset"/"value".
  void drawSlices();
  // The slices seen through frame `index`'s pose into the overlay.
  void drawOverlay(int32_t index);

  // A stream delivers frames or the volume is being built.
  bool busy() const { return streaming || building; }
  int32_t storedFrames() const { return static_cast<int32_t>(frames.size()); }

  std::vector<pnt> frames;  // stored frame messages (shared), index = position
  pnt result;               // the result tree (the mesh pass fills it)
  pnt header;               // deep copy of the last stream header
  pnt endInfo;              // deep copy of the current stream's end message
  int32_t dataX = 0, dataY = 0;  // frame size of the current stream, pixels
  int32_t viewWidth = 0, viewHeight = 0;  // window size, set by the scene
  int32_t displayRange = 256, displayLevel = 128;  // grey scaling of the camera view
  int32_t frameCount = 0;    // stored frames
  int32_t currentFrame = 0;  // the frame on view
  int32_t lastBin = 0;       // bin of the frame processFrame handled last
  CameraPose pose;       // of the frame last read (angle 40 at first)
  bool yuyv = false;         // samples are YUYV pairs
  bool showFrame = false;    // upload the next frame to the camera view
  bool streaming = false;    // a stream is delivering frames
  bool building = false;     // the volume is being built
  float sliceScale = 1e-4f;  // divisor of the slice display's scale; 0 after a header
  CubePlacement cube;        // sizes from the configuration, read anew by each build
  AngleBins bins;
  std::unique_ptr<CpuDet> detector;            // of the current stream
  std::unique_ptr<TextureStack> frameStack;    // 2 x u_1x16, slot 0: the camera frame
  std::unique_ptr<TextureStack> edgeStack;     // 2 x float, slot 0: overlay, slot 1: edge image
  std::unique_ptr<TextureStack> volume;        // 256 slices of 256 x 256 floats
  std::unique_ptr<CpuCapture> captureStep;     // while a camera capture runs
  std::unique_ptr<BIOfs> fileSource;           // while a saved stream is read
  StreamPlace sourcePlace;                     // of the file source's records
  // The first damage the last file source met (a record that failed, a frame
  // skipped), with the file and the record; "" when none.
  std::string sourceProblem;

 private:
  void startStream(const pnt& message);
  void takeFrame(const pnt& message);
  void endStream(const pnt& message);
  void uploadFrame(const pnt& frame);
  void releaseSources();
  bool pumpCamera(bool stop);
  bool pumpFile();
  // Hands the file's next record to onEvent; false at the end of the file
  // or when the record failed (reported).
  bool feedFileRecord();
  // Ends the file's stream; raises "No images Error: ..." when it stored
  // no frame.
  bool endFile();
  std::string whyNoImages() const;
  // Reports a frame that does not fit its stream (frameProblem).
  void skipFrame(const std::string& problem);
  void noteSourceProblem(const std::string& problem);
  void endCapture();
  void readCubeSize();
  CameraPose readPose(const pnt& detection);
  void backProject(int32_t index, const pnt& detection, const PoseMatrix& frameMatrix, const PoseMatrix& volumeMatrix,
                   float weight);
  void showProgress(int32_t bin);
  // Reads the volume back one slice at a time and hands each to `use` as a
  // frame message {"data" tUshort 256 x 256 x 1 of volumeSample values,
  // "eventType" 0x1005}; the message is reused from slice to slice, so the
  // whole volume is never held on the CPU. Raises GL errors.
  void forEachVolumeSlice(const std::function<void(const pnt& slice)>& use);
  void textureMesh(const pnt& mesh);

  StoreEvents& events_;
  StreamShape shape_;
  std::unique_ptr<gpuProgram> frameProgram_;
  std::unique_ptr<gpuProgram> sliceProgram_;
  std::unique_ptr<BackProjection> backProjection_;
  EdgeImageMaker edgeMaker_;
};
