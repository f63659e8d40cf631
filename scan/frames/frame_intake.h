#pragma once
// Frame intake: the stream of camera frames (from the camera's capture step
// or a saved frame stream file), each given its pose by the detection step,
// and the frames whose pose was found kept in 256 angle bins (at most 8 a
// bin).
//
// Messages (onEvent): the stream header {"eventType" 0x1001, "dataX",
// "dataY", "VideoFormat" when the samples are YUYV pairs}, frames
// {"eventType" 0x1005, "data" tUshort dataX x dataY x 1, "detection" once
// found} and the end {"eventType" 0x1004}. A saved frame stream is these
// messages as intern records, header first.
//
// Frames taken from a stream are checked first: a header with a frame size
// outside 2..4096 (or an odd YUYV width) raises "frame size %d x %d outside
// 2..4096" / "YUYV frames need an even width, not %d"; a frame whose "data"
// or "detection" does not fit the header is skipped with a line on diag(),
// never stored. A damaged record or a skipped frame of a file is reported
// with the file and the record (StreamPlace).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geometry/camera_pose.h"
#include "quorel/bio.h"
#include "quorel/chain.h"
#include "scan/frames/cube_geometry.h"
#include "scan/frames/frame_observer.h"
#include "scan/frames/stored_frame.h"
#include "scan/frames/stream_checks.h"
#include "scan/frames/stream_count.h"
#include "scan/frames/stream_damage.h"
#include "scan/frames/stream_place.h"

namespace quorel {

class CpuDet;
class CpuCapture;

// What the intake tells its owner: a new stream's shape (its frame textures
// are made for it; raising refuses the stream), a frame to show in the
// camera view, the index of a frame read and of a frame stored, and that
// the stream has ended (its frames are ready for the next stage).
class IntakeHooks {
 public:
  virtual ~IntakeHooks() = default;
  // The previous stream is gone (before the new header is checked).
  virtual void streamCleared() = 0;
  virtual void streamStarted(const StreamShape& shape) = 0;
  virtual void showFrame(const pnt& frame) = 0;
  // A frame with a pose was read; `index` is the number of frames stored
  // before it (whether it is stored or not).
  virtual void frameRead(int32_t index) = 0;
  virtual void frameStored(int32_t index) = 0;
  virtual void streamEnded() = 0;
};

class FrameIntake : public cChain {
 public:
  explicit FrameIntake(IntakeHooks& hooks);
  ~FrameIntake() override;

  // Header: a new stream (bins and frames emptied, the hooks told, a new
  // detector made). Frame: detection when it has none, shown when it is
  // the last of a pump, then addFrame. End: the detector's time report, the
  // end kept in endInfo, then the hooks told (streamEnded). Frames before any header are
  // ignored. Raises for a bad header (above), tree and GL errors.
  void onEvent(const pnt& message) override;
  // Reads the frame's pose, tells the hooks of it (frameRead) and stores
  // it in its angle bin with that pose (StoredFrame); false when it has no "detection", its pose or the
  // cube placement is not finite (the frame is not binned), or its bin is
  // full.
  bool addFrame(const pnt& message);

  // With a file name: the file source (read by the pumps); raises "read
  // error" when it cannot be opened. Without: the camera through the
  // capture step; a start failure prints "error capture" and the message.
  // A source that was running is released first.
  void startSource(const std::optional<std::string>& fileName);
  // Feeds up to four frames of the running source (the fourth is shown);
  // true while it has more. `stop` ends a camera capture or a file at once,
  // keeping the frames stored so far (the build is queued). A camera error
  // prints "error11 " and the message and ends the stream as stop does. At
  // the end of a file (or a damaged record) the stream ends as if the file
  // held its end message; a file's stream ends at its first end record.
  // When no frame was stored it prints "Image Read Error" and a line end on standard error
  // and raises "No images Error: " and why: sourceProblem(), or that the
  // file holds no header or no frame with a pose. Records of a file before
  // its header are skipped (they would join the previous stream); a file
  // without a header leaves the previous stream as it was and raises too.
  bool pumpSource(bool stop);

  // Saved frame stream: header, every stored frame, endInfo. Raises "write
  // error" and the writer's tree errors; a failed save leaves the old file.
  void saveRaw(const std::string& fileName) const;

  // Where the cube stands: the bins of the next stream are the camera's
  // azimuth about it (a stream keeps the placement of its header, so its
  // bins agree with each other).
  void setCube(const CubePlacement& cube) { nextCube_ = cube; }

  const std::vector<StoredFrame>& frames() const { return frames_; }
  const AngleBins& bins() const { return bins_; }
  const StreamShape& shape() const { return shape_; }
  const CubePlacement& streamCube() const { return cube_; }  // the current stream's bins are about it
  const pnt& header() const { return header_; }    // deep copy of the last stream header
  const pnt& endInfo() const { return endInfo_; }  // deep copy of the current stream's end
  // How far the current stream has come (emptied by its header).
  const StreamCount& count() const { return count_; }
  const CameraPose& lastPose() const { return lastPose_; }  // of the frame read last (field of view 40 at first)
  bool streaming() const { return streaming_; }
  bool capturing() const { return captureStep_ != nullptr; }
  bool readingFile() const { return fileSource_ != nullptr; }
  bool hasDetector() const { return detector_ != nullptr; }
  // The first damage the last file source met (a record that failed, a
  // frame skipped), with the file and the record, or why the camera did
  // not open; "" when none.
  const std::string& sourceProblem() const { return sourceProblem_; }
  // Frames of the last file source passed over as damaged (a frame that
  // does not fit its stream, or one before the stream header).
  int32_t skippedFrames() const { return readDamage_.skippedFrames(); }
  // What the last file's read passed over, a warning each, for its reader
  // to see once the read has ended (StreamDamage::warnings); none for a
  // clean file or one stopped by the user.
  std::vector<std::string> readWarnings() const { return readDamage_.warnings(sourcePlace_); }
  // The next frame taken is shown (the pumps ask for every fourth).
  void showNextFrame() { showFrame_ = true; }
  // Told of every stream and stored frame from now on (null: nobody); it
  // must outlive the intake or be unset first.
  void setObserver(FrameObserver* observer) { observer_ = observer; }

 private:
  void startStream(const pnt& message);
  void takeFrame(const pnt& message);
  void endStream(const pnt& message);
  void releaseSources();
  bool pumpCamera(bool stop);
  bool pumpFile();
  // Hands the file's next record to onEvent; false at the end of the file,
  // after its first end record, or when the record failed (reported).
  bool feedFileRecord();
  // Ends the file's stream; raises "No images Error: ..." when it stored no
  // frame.
  void endFile();
  std::string whyNoImages() const;
  // Reports a frame that does not fit its stream (frameProblem).
  void skipFrame(const std::string& problem);
  void noteSourceProblem(const std::string& problem);
  void endCapture();
  // A frame record of `bytes` was read from the file: the estimate of its
  // frames follows.
  void countFileFrame(int64_t bytes);

  IntakeHooks& hooks_;
  FrameObserver* observer_ = nullptr;
  std::vector<StoredFrame> frames_;  // the stored frames (their messages shared), index = position
  AngleBins bins_;
  pnt header_;
  pnt endInfo_;
  StreamShape shape_;
  CubePlacement cube_;      // of the current stream
  CubePlacement nextCube_;  // for the next stream
  CameraPose lastPose_;
  bool streaming_ = false;  // a stream is delivering frames
  bool showFrame_ = false;  // show the next frame taken
  std::unique_ptr<CpuDet> detector_;         // of the current stream
  std::unique_ptr<CpuCapture> captureStep_;  // while a camera capture runs
  std::unique_ptr<BIOfs> fileSource_;        // while a saved stream is read
  StreamPlace sourcePlace_;                  // of the file source's records
  std::string sourceProblem_;
  StreamDamage readDamage_;  // of the file source, for readWarnings
  StreamCount count_;
  int64_t frameBytesRead_ = 0;  // by the frame records of the file source
};

}  // namespace quorel
