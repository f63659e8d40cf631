#include "scan/store/scan_session.h"

#include "scan/store/store_messages.h"

namespace quorel {

ScanSession::ScanSession(ScanListener& listener, const ScanSettings& settings)
    : listener_(listener), storage_(listener, settings) {}

void ScanSession::start(const std::optional<std::string>& fileName) {
  storage_.startSource(fileName);
  listener_.queueEvent(newEvent(kEventContinue, "EVENT_CONT"));
}

bool ScanSession::runStage(int32_t eventType, bool stop) {
  switch (eventType) {
    case kEventContinue: {
      const FrameIntake& intake = storage_.intake();
      const bool running = intake.capturing() || intake.readingFile();
      if (storage_.pumpSource(stop))
        listener_.queueEvent(newEvent(kEventContinue, "EVENT_CONT"));
      else if (running)
        listener_.stageEnded(ScanStage::Stream, storage_.storedFrames() > 0);
      return true;
    }
    case kEventBuild: {
      const bool canBuild = !storage_.busy() && storage_.storedFrames() > 0;
      storage_.buildVolume();
      listener_.stageEnded(ScanStage::Volume, canBuild);
      return true;
    }
    case kEventMesh:
      listener_.stageEnded(ScanStage::Mesh, storage_.makeMesh0());
      return true;
    default:
      return false;
  }
}

}  // namespace quorel
