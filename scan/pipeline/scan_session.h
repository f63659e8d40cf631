#pragma once
// The one owner of a scan's order, as a pipeline that runs in steps: a
// frame stream (the camera or a saved file) fills the angle bins; its end
// builds the volume; the build makes the textured mesh. The stages report
// to the session when they are done (store_events.h), and the session alone
// decides what the next step does.
//
// Whoever owns the loop calls step(budget) until it answers false: a tool
// runs the whole scan as `while (session.step(BuildPacing::whole())) {}`;
// a window calls step once a turn of its event loop with its own pacing,
// learning through the listener what the next step will be (to queue an
// event for it) and when a stage has ended.
//
// Runs on the thread that owns the GL context.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "scan/pipeline/image_storage.h"
#include "scan/pipeline/scan_settings.h"
#include "scan/pipeline/store_events.h"

namespace quorel {

// The refusal of a mesh pass while a stream still brings frames: it would
// carve and texture the last volume with another stream's frames.
inline constexpr const char* kFramesComingInText =
    "Frames are coming in: the mesh is made when they end (Esc ends them now)";

// What the scan tells the owner of its loop.
class ScanListener {
 public:
  virtual ~ScanListener() = default;
  // Work remains: the next step does `next`. An event loop queues an event
  // that calls step again on a later turn.
  virtual void queueStage(ScanRequest next) = 0;
  // `stage` has ended: the stream (its frames are in the bins), the volume
  // build (`done` false: nothing was built) or the mesh pass (`done` false:
  // no mesh was made, the previous one stays).
  virtual void stageEnded(ScanStage stage, bool done) = 0;
  // Redraw now: a long build shows its progress.
  virtual void redraw() = 0;
  // A frame was read: the frame slider should show `index` (the number of
  // frames stored before it).
  virtual void showFrameIndex(int32_t index) = 0;
};

// How much one step does: a feeding step pumps the source once (four
// frames); a step of a build back-projects frames until `budget` has passed
// (at least one frame), at most `maxFrames`; a step of a mesh pass does its
// pieces (mesh_cursor.h) until `budget` has passed (at least one piece), at
// most `maxMeshPieces`. The default is a window's pace; whole() runs a
// build or a mesh pass to its end in one step.
struct BuildPacing {
  int32_t maxFrames = 8;  // a full angle bin
  int32_t maxMeshPieces = 8;
  std::chrono::milliseconds budget{50};

  static BuildPacing whole();
};

class ScanSession : private StoreEvents {
 public:
  // Raises as ImageStorage's construction.
  ScanSession(ScanListener& listener, const ScanSettings& settings = {});

  ImageStorage& storage() { return storage_; }
  const ImageStorage& storage() const { return storage_; }
  void setSettings(const ScanSettings& settings) { storage_.setSettings(settings); }

  // The pace of the owner's loop, for it to hand to step (pacing());
  // without one, whole(). With one, the memory of the next volume is taken
  // now, so that the first paced build does not stall when it begins.
  void buildInSteps(std::optional<BuildPacing> pacing);
  BuildPacing pacing() const { return pacing_.value_or(BuildPacing::whole()); }

  // A new stream from the file, or from the camera without one; a running
  // source is released and a volume build or mesh pass under way cancelled
  // first. The next step feeds it; the run ends with stage `last`. Raises
  // "read error" when the file cannot be opened.
  void start(const std::optional<std::string>& fileName, ScanStage last = ScanStage::Mesh);
  // The running stream ends at the next feeding step, keeping the frames
  // stored so far (the build follows).
  void stopStream() { stopStream_ = true; }

  // The user asks for a stage anew (a button): Volume builds the volume of
  // the stored frames and then makes its mesh, Mesh makes the mesh of the
  // built volume. The stage begins now (or ends at once, not done, when it
  // cannot: a stream still runs, no frame is stored) and the next steps go
  // on with it. While a volume build runs both are refused: they raise "A
  // volume build is running: ..." and change nothing; while a mesh pass
  // runs they raise "The mesh is being made: ...". While a source runs (a
  // capture, a file being read), Mesh raises kFramesComingInText.
  void ask(ScanStage stage);

  // Runs the next step within `budget`; true while work remains. Raises
  // what the stage raises (the source's "No images Error", a bad cube size,
  // GL errors); a volume build that raises is cancelled and busy never
  // stays set.
  bool step(const BuildPacing& budget);
  // What the next step does; none once the run has ended.
  std::optional<ScanRequest> next() const { return next_; }

  // Drops the volume build under way: the volume and the mesh made from it
  // stay as they were. True when a build was running.
  bool cancelBuild();
  bool building() const { return storage_.buildingVolume(); }
  // Drops the mesh pass under way: the mesh stays as it was. True when a
  // pass was running.
  bool cancelMesh();
  bool makingMesh() const { return storage_.makingMesh(); }

 private:
  void stageDone(ScanStage stage) override;
  void redraw() override { listener_.redraw(); }
  void showFrameIndex(int32_t index) override { listener_.showFrameIndex(index); }

  // The next step does `request` (the listener hears of it); none: the run
  // has ended.
  void then(std::optional<ScanRequest> request);
  void feed();
  void beginBuild();
  void beginMesh();
  void stepBuild(const BuildPacing& budget);
  void stepMesh(const BuildPacing& budget);
  // Raises the refusal of a stage asked for while a job in steps runs.
  void refuseWhileStepping(const char* whenBuilding) const;

  ScanListener& listener_;
  ImageStorage storage_;
  std::optional<BuildPacing> pacing_;
  std::optional<ScanRequest> next_;
  ScanStage last_ = ScanStage::Mesh;
  bool stopStream_ = false;
};

}  // namespace quorel
