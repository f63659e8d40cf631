#include "scan/pipeline/scan_session.h"

#include <functional>

#include "quorel/error.h"

namespace quorel {

ScanSession::ScanSession(ScanListener& listener, const ScanSettings& settings)
    : listener_(listener), storage_(listener, settings) {}

void ScanSession::buildInSteps(std::optional<BuildPacing> pacing) {
  pacing_ = pacing;
  if (pacing_) storage_.volume().reserveNext();
}

bool ScanSession::cancelBuild() {
  if (!storage_.buildingVolume()) return false;
  storage_.cancelVolumeBuild();
  return true;
}

bool ScanSession::cancelMesh() {
  if (!storage_.makingMesh()) return false;
  storage_.cancelMeshPass();
  return true;
}

void ScanSession::start(const std::optional<std::string>& fileName) {
  // The new stream replaces the frames they read.
  cancelBuild();
  cancelMesh();
  storage_.startSource(fileName);
  listener_.queueStage(ScanRequest::Feed);
}

void ScanSession::runStage(ScanRequest request, bool stop) {
  switch (request) {
    case ScanRequest::Feed: {
      const FrameIntake& intake = storage_.intake();
      const bool running = intake.capturing() || intake.readingFile();
      if (storage_.pumpSource(stop))
        listener_.queueStage(ScanRequest::Feed);
      else if (running)
        listener_.stageEnded(ScanStage::Stream, storage_.storedFrames() > 0);
      return;
    }
    case ScanRequest::Build: {
      refuseWhileStepping("A volume build is running: wait for it, or Cancel it first");
      const bool canBuild = !storage_.busy() && storage_.storedFrames() > 0;
      if (!pacing_) {
        storage_.buildVolume();
        listener_.stageEnded(ScanStage::Volume, canBuild);
      } else if (storage_.beginVolumeBuild()) {
        listener_.queueStage(ScanRequest::BuildStep);
      } else {
        listener_.stageEnded(ScanStage::Volume, false);
      }
      return;
    }
    case ScanRequest::BuildStep:
      if (building()) stepBuild();
      return;
    case ScanRequest::Mesh:
      refuseWhileStepping("A volume build is running: its mesh is made when it ends");
      if (!pacing_)
        listener_.stageEnded(ScanStage::Mesh, storage_.makeMesh0());
      else if (storage_.beginMeshPass())
        listener_.queueStage(ScanRequest::MeshStep);
      else
        listener_.stageEnded(ScanStage::Mesh, false);
      return;
    case ScanRequest::MeshStep:
      if (makingMesh()) stepMesh();
      return;
  }
}

namespace {

// Calls `step` (true while work remains) until `budget` has passed, at
// least once and at most `most` times; answers whether work remains.
bool stepFor(std::chrono::milliseconds budget, int32_t most, const std::function<bool()>& step) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  bool more = true;
  for (int32_t done = 0; more && done < most; ++done) {
    more = step();
    if (Clock::now() - start >= budget) break;
  }
  return more;
}

}  // namespace

void ScanSession::refuseWhileStepping(const char* whenBuilding) const {
  if (building()) raiseError("%s", whenBuilding);
  if (makingMesh()) raiseError("The mesh is being made: wait for it, or Cancel it first");
}

void ScanSession::stepBuild() {
  const BuildPacing pacing = pacing_.value_or(BuildPacing{});
  if (stepFor(pacing.budget, pacing.maxFrames, [this] { return storage_.stepVolumeBuild(1); }))
    listener_.queueStage(ScanRequest::BuildStep);
  else
    listener_.stageEnded(ScanStage::Volume, true);
}

void ScanSession::stepMesh() {
  MeshStep last = MeshStep::More;
  const auto step = [&] { return (last = storage_.stepMeshPass(1)) == MeshStep::More; };
  const BuildPacing pacing = pacing_.value_or(BuildPacing{});
  if (stepFor(pacing.budget, pacing.maxMeshPieces, step))
    listener_.queueStage(ScanRequest::MeshStep);
  else
    listener_.stageEnded(ScanStage::Mesh, last == MeshStep::Made);
}

}  // namespace quorel
