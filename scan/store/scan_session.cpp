/*
 * Drives a scan's stages from the events the listener queues. runStage feeds the frame source
 * while it has frames, builds the volume either in one call or in paced steps, and makes the mesh,
 * reporting each stage's end through the listener. The pacing set by buildInSteps decides which
 * path a build takes. stepBuild queues itself again until the storage says the build has no more
 * frames.
 */
#include "scan/store/scan_session.h"

#include "quorel/error.h"
#include "scan/store/store_messages.h"

namespace quorel {

ScanSession::ScanSession(ScanListener& listener, const ScanSettings& settings)
    : listener_(listener), storage_(listener, settings) {}

// The memory of the next volume is reserved only when a pacing is given; passing none leaves
// builds to run in one call.
void ScanSession::buildInSteps(std::optional<BuildPacing> pacing) {
  pacing_ = pacing;
  if (pacing_) storage_.volume().reserveNext();
}

bool ScanSession::cancelBuild() {
  // Nothing is dropped when no build is under way, and the false return tells the caller that
  // nothing changed.
  if (!storage_.buildingVolume()) return false;
  storage_.cancelVolumeBuild();
  return true;
}

void ScanSession::start(const std::optional<std::string>& fileName) {
  cancelBuild();  // the new stream replaces the frames it reads
  storage_.startSource(fileName);
  listener_.queueEvent(newEvent(kEventContinue, "EVENT_CONT"));
}

bool ScanSession::runStage(int32_t eventType, bool stop) {
  switch (eventType) {
    case kEventContinue: {
      const FrameIntake& intake = storage_.intake();
      // This is read before pumping, because the pump may end the source. The stream's end is
      // reported only when a source was running before this feed, so an idle feed ends no stage.
      const bool running = intake.capturing() || intake.readingFile();
      if (storage_.pumpSource(stop))
        listener_.queueEvent(newEvent(kEventContinue, "EVENT_CONT"));
      else if (running)
        listener_.stageEnded(ScanStage::Stream, storage_.storedFrames() > 0);
      return true;
    }
    case kEventBuild: {
      if (building()) raiseError("A volume build is running: wait for it, or Cancel it first");
      // This is taken before buildVolume, which returns without building when the storage is busy
      // or has no frames; in that case the listener hears done false.
      const bool canBuild = !storage_.busy() && storage_.storedFrames() > 0;
      if (!pacing_) {
        storage_.buildVolume();
        listener_.stageEnded(ScanStage::Volume, canBuild);
      } else if (storage_.beginVolumeBuild()) {
        listener_.queueEvent(newEvent(kEventBuildStep, "EVENT_BP_STEP"));
      } else {
        listener_.stageEnded(ScanStage::Volume, false);
      }
      return true;
    }
    case kEventBuildStep:
      if (building()) stepBuild();
      return true;
    case kEventMesh:
      if (building()) raiseError("A volume build is running: its mesh is made when it ends");
      listener_.stageEnded(ScanStage::Mesh, storage_.makeMesh0());
      return true;
    default:
      return false;
  }
}

void ScanSession::stepBuild() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const BuildPacing pacing = pacing_.value_or(BuildPacing{});
  bool more = true;
  // The budget is checked after each frame, so when maxFrames is at least one, a step runs at
  // least one frame. With 8 and 50 ms, it stops after the frame that passes 50 ms, or after 8
  // frames.
  for (int32_t frames = 0; more && frames < pacing.maxFrames; ++frames) {
    more = storage_.stepVolumeBuild(1);
    if (Clock::now() - start >= pacing.budget) break;
  }
  // more is still true when the step stopped on its budget or its frame limit; it turns false only
  // when stepVolumeBuild reports that the build has ended.
  if (more)
    listener_.queueEvent(newEvent(kEventBuildStep, "EVENT_BP_STEP"));
  else
    listener_.stageEnded(ScanStage::Volume, true);
}

}  // namespace quorel
