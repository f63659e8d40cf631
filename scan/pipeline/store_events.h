#pragma once
// What the frame store tells its owner above it. The store lives below the
// owner of the scan's order (it must not include it): it runs the stage it is
// asked to run and reports when that stage is done; the owner decides what
// comes next.

#include <cstdint>

namespace quorel {

// The stages of a scan, in their order: the frames of a stream come in and
// are binned, the volume is built from them, the mesh is made from it.
enum class ScanStage { Stream, Volume, Mesh };

// What the next step of a scan does (scan_session.h): the owner of an event
// loop turns each into an event of its own.
enum class ScanRequest {
  Feed,       // feed the running frame source its next frames
  Build,      // begin the volume build (a stream has ended)
  BuildStep,  // the next frames of the volume build
  Mesh,       // begin the mesh pass (a volume was built)
  MeshStep,   // the next pieces of the mesh pass
};

class StoreEvents {
 public:
  virtual ~StoreEvents() = default;
  // `stage` is done: Stream, a stream has ended (its frames are binned);
  // Volume, a build has put its new volume in place. The mesh pass answers
  // its caller instead.
  virtual void stageDone(ScanStage stage) = 0;
  // Redraw now: a long build shows its progress.
  virtual void redraw() = 0;
  // A frame was read: the frame slider should show `index` (the number of
  // frames stored before it).
  virtual void showFrameIndex(int32_t index) = 0;
};

}  // namespace quorel
