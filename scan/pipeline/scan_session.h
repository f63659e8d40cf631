#pragma once
// The one owner of a scan's order. A frame stream (the camera or a saved
// file) fills the angle bins; its end builds the volume; the build makes
// the textured mesh. Each stage is asked for by a request that the store
// queues through the listener (Feed while a source has frames, Build at the
// end of a stream, Mesh after a build); whoever runs the loop (the window,
// which turns them into its events, or a tool) hands each back to runStage
// and learns through the listener when a stage has ended.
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

enum class ScanStage { Stream, Volume, Mesh };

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

  // With a pacing, Build builds the volume in steps from now on, so that a
  // window answers in between: it begins the build and queues BuildStep,
  // which back-projects the frames `pacing` allows and queues the next step
  // until the build ends. Mesh likewise begins the mesh pass and queues
  // MeshStep until it ends. Without one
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
  // Runs the stage `request` asks for: Feed feeds the source (queued again
  // while it has frames; `stop` ends the stream), Build builds the volume
  // (or begins it), BuildStep goes on with a build in steps (nothing when
  // it was cancelled), Mesh makes the mesh (or begins it), MeshStep goes on
  // with a mesh pass in steps. While a volume build in steps runs, Build
  // and Mesh are refused: they raise "A volume build is
  // running: ..." and change nothing; while a mesh pass in steps runs they
  // raise "The mesh is being made: ...". Raises what the stage raises (the
  // source's "No images Error", a bad cube size, GL errors); busy never
  // stays set.
  void runStage(ScanRequest request, bool stop = false);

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
