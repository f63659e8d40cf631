#pragma once
// The one owner of a scan's order. A frame stream (the camera or a saved
// file) fills the angle bins; its end builds the volume; the build makes
// the textured mesh. Each stage is asked for by an event that the store
// queues through the listener ("EVENT_CONT" while a source has frames,
// "EVENT_BP" at the end of a stream, "EVENT_MM" after a build); whoever
// runs the event loop (the window, a tool) hands each back to runStage and
// learns through the listener when a stage has ended.
//
// Runs on the thread that owns the GL context.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "scan/store/image_storage.h"
#include "scan/store/scan_settings.h"
#include "scan/store/store_events.h"

namespace quorel {

enum class ScanStage { Stream, Volume, Mesh };

// The refusal of a mesh pass while a stream still brings frames: it would
// carve and texture the last volume with another stream's frames.
inline constexpr const char* kFramesComingInText =
    "Frames are coming in: the mesh is made when they end (Esc ends them now)";

class ScanListener : public StoreEvents {
 public:
  // `stage` has ended: the stream (its frames are in the bins), the volume
  // build (`done` false: nothing was built) or the mesh pass (`done` false:
  // no mesh was made, the previous one stays).
  virtual void stageEnded(ScanStage stage, bool done) = 0;
};

// How a volume build and a mesh pass in steps are paced: each step of a
// build back-projects frames until `budget` has passed (at least one
// frame), at most `maxFrames`; each step of a mesh pass does its pieces
// (mesh_cursor.h) until `budget` has passed (at least one piece), at most
// `maxMeshPieces`.
struct BuildPacing {
  int32_t maxFrames = 8;  // a full angle bin
  int32_t maxMeshPieces = 8;
  std::chrono::milliseconds budget{50};
};

class ScanSession {
 public:
  // Raises as ImageStorage's construction.
  ScanSession(ScanListener& listener, const ScanSettings& settings = {});

  ImageStorage& storage() { return storage_; }
  const ImageStorage& storage() const { return storage_; }
  void setSettings(const ScanSettings& settings) { storage_.setSettings(settings); }

  // With a pacing, "EVENT_BP" builds the volume in steps from now on, so
  // that a window answers in between: it begins the build and queues
  // "EVENT_BP_STEP", which back-projects the frames `pacing` allows and
  // queues the next step until the build ends. "EVENT_MM" likewise begins
  // the mesh pass and queues "EVENT_MM_STEP" until it ends. Without one
  // (the tools, and by default) each runs in one call. Both give the same
  // volume and the same mesh.
  // The memory of the new volume is taken now, so that the first build in
  // steps does not stall when it begins.
  void buildInSteps(std::optional<BuildPacing> pacing);
  // Drops the volume build under way: the volume and the mesh made from it
  // stay as they were. True when a build was running.
  bool cancelBuild();
  bool building() const { return storage_.buildingVolume(); }
  // Drops the mesh pass under way: the mesh stays as it was. True when a
  // pass was running.
  bool cancelMesh();
  bool makingMesh() const { return storage_.makingMesh(); }

  // A new stream from the file, or from the camera without one; a running
  // source is released and a volume build or mesh pass under way cancelled
  // first, and the first feed is queued. Raises "read error" when the file
  // cannot be opened.
  void start(const std::optional<std::string>& fileName);
  // Runs the stage `eventType` asks for and says whether it was one:
  // "EVENT_CONT" feeds the source (queued again while it has frames;
  // `stop` ends the stream), "EVENT_BP" builds the volume (or begins it),
  // "EVENT_BP_STEP" goes on with a build in steps (nothing when it was
  // cancelled), "EVENT_MM" makes the mesh (or begins it), "EVENT_MM_STEP"
  // goes on with a mesh pass in steps. While a volume build in steps runs,
  // "EVENT_BP" and "EVENT_MM" are refused: they raise "A volume build is
  // running: ..." and change nothing; while a mesh pass in steps runs they
  // raise "The mesh is being made: ...". While a source runs (a capture, a
  // file being read), "EVENT_MM" raises kFramesComingInText. Raises what the stage raises (the
  // source's "No images Error", a bad cube size, GL errors); busy never
  // stays set.
  bool runStage(int32_t eventType, bool stop = false);

 private:
  // One step of a build or a mesh pass in steps; the next is queued, or
  // the stage ends.
  void stepBuild();
  void stepMesh();
  // Raises the refusal of a stage asked for while a job in steps runs.
  void refuseWhileStepping(const char* whenBuilding) const;

  ScanListener& listener_;
  ImageStorage storage_;
  std::optional<BuildPacing> pacing_;  // set: the volume is built in steps
};

}  // namespace quorel
