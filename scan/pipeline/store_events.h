#pragma once
// What the frame store asks of its owner above it. The store lives below the
// application (it must not include it), so the owner hands it an
// implementation of this interface and decides what each request becomes
// (the window turns them into its events, a tool runs them in a loop).

#include <cstdint>

namespace quorel {

// The stages of a scan that the store asks its owner to run on a later turn.
enum class ScanRequest {
  Feed,       // feed the running frame source its next frames
  Build,      // build the volume (a stream has ended)
  BuildStep,  // the next frames of a volume build in steps
  Mesh,       // make the mesh (a volume was built)
  MeshStep,   // the next pieces of a mesh pass in steps
};

class StoreEvents {
 public:
  virtual ~StoreEvents() = default;
  // Run the stage `request` names on a later turn of the owner's loop.
  virtual void queueStage(ScanRequest request) = 0;
  // Redraw now: a long build shows its progress.
  virtual void redraw() = 0;
  // A frame was read: the frame slider should show `index` (the number of
  // frames stored before it).
  virtual void showFrameIndex(int32_t index) = 0;
};

}  // namespace quorel
