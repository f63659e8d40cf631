/*
 * Sequences a scan as a single pending request: then stores at most one ScanRequest in next_ and
 * tells the listener, and step takes that request out and runs it, and the handler may queue the
 * following one. ImageStorage reports finished stages through stageDone, which picks the next
 * request until the stage in last_ is reached. Paced volume builds and mesh passes go through
 * stepFor, which bounds the calls by count and by elapsed time. ask lets the user start a stage
 * anew, refusing while a paced job runs.
 */
#include "scan/pipeline/scan_session.h"

#include <functional>
#include <limits>
#include <utility>

#include "quorel/error.h"

namespace quorel {

namespace {

// Calls `step` (true while work remains) until `budget` has passed, at
// least once and at most `most` times; answers whether work remains.
bool stepFor(std::chrono::milliseconds budget, int32_t most, const std::function<bool()>& step) {
  using Clock = std::chrono::steady_clock;
  // Time is measured from before the first call, and the check comes after each call, so even a
  // zero budget does one step.
  const Clock::time_point start = Clock::now();
  bool more = true;
  // With a 50 ms budget and 20 ms steps, the loop breaks after the third step (60 ms), unless
  // `most` stops it sooner.
  for (int32_t done = 0; more && done < most; ++done) {
    more = step();
    // In milliseconds: a whole run's budget, milliseconds::max(), overflows
    // the clock's nanoseconds.
    if (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start) >= budget) break;
  }
  return more;
}

}  // namespace

BuildPacing BuildPacing::whole() {
  constexpr int32_t kAll = std::numeric_limits<int32_t>::max();
  // A budget of milliseconds::max() is never reached, so only the step's own end or `most` stops
  // it.
  return BuildPacing{kAll, kAll, std::chrono::milliseconds::max()};
}

ScanSession::ScanSession(ScanListener& listener, const ScanSettings& settings)
    : listener_(listener), storage_(*this, settings) {}

void ScanSession::buildInSteps(std::optional<BuildPacing> pacing) {
  pacing_ = pacing;
  // Only a paced run reserves the next volume ahead; whole() takes it when the build begins.
  if (pacing_) storage_.volume().reserveNext();
}

bool ScanSession::cancelBuild() {
  if (!storage_.buildingVolume()) return false;
  storage_.cancelVolumeBuild();
  // Only the build's own queued step is cleared; any other pending request stays.
  if (next_ == ScanRequest::BuildStep) next_.reset();
  return true;
}

bool ScanSession::cancelMesh() {
  if (!storage_.makingMesh()) return false;
  storage_.cancelMeshPass();
  if (next_ == ScanRequest::MeshStep) next_.reset();
  return true;
}

void ScanSession::start(const std::optional<std::string>& fileName, ScanStage last) {
  // The new stream replaces the frames they read.
  cancelBuild();
  cancelMesh();
  last_ = last;
  stopStream_ = false;
  storage_.startSource(fileName);
  then(ScanRequest::Feed);
}

void ScanSession::then(std::optional<ScanRequest> request) {
  next_ = request;
  if (request) listener_.queueStage(*request);
}

void ScanSession::stageDone(ScanStage stage) {
  // The last stage is checked before the switch, so with last_ equal to Volume the run stops after
  // the build and makes no mesh.
  if (stage == last_) return then(std::nullopt);
  switch (stage) {
    case ScanStage::Stream: return then(ScanRequest::Build);
    case ScanStage::Volume: return then(ScanRequest::Mesh);
    case ScanStage::Mesh: return then(std::nullopt);
  }
}

void ScanSession::ask(ScanStage stage) {
  switch (stage) {
    case ScanStage::Stream: return;
    case ScanStage::Volume:
      refuseWhileStepping("A volume build is running: wait for it, or Cancel it first");
      // Frames still coming in are not built from until their stream ends.
      if (next_ == ScanRequest::Feed) return listener_.stageEnded(ScanStage::Volume, false);
      // Reached only when the stream has ended; a refusal raises and never gets here.
      return beginBuild();
    case ScanStage::Mesh:
      refuseWhileStepping("A volume build is running: its mesh is made when it ends");
      // Mesh checks a live source directly, where Volume only checks whether a feed step is
      // queued.
      if (storage_.intake().capturing() || storage_.intake().readingFile()) raiseError("%s", kFramesComingInText);
      return beginMesh();
  }
}

bool ScanSession::step(const BuildPacing& budget) {
  // next_ is cleared before the handler runs, so a handler that queues nothing ends the run, and
  // the answer is whether one did.
  const std::optional<ScanRequest> request = std::exchange(next_, std::nullopt);
  if (!request) return false;
  switch (*request) {
    case ScanRequest::Feed: feed(); break;
    case ScanRequest::Build: beginBuild(); break;
    case ScanRequest::BuildStep: stepBuild(budget); break;
    case ScanRequest::Mesh: beginMesh(); break;
    case ScanRequest::MeshStep: stepMesh(budget); break;
  }
  return next_.has_value();
}

void ScanSession::feed() {
  const FrameIntake& intake = storage_.intake();
  // Sampled before pumping, since the pump may end the source; a source that was already idle
  // reports no stream end.
  const bool running = intake.capturing() || intake.readingFile();
  // The end of the stream, inside the pump, reports it done (stageDone).
  if (storage_.pumpSource(std::exchange(stopStream_, false)))
    then(ScanRequest::Feed);
  else if (running)
    listener_.stageEnded(ScanStage::Stream, storage_.storedFrames() > 0);
}

void ScanSession::beginBuild() {
  // A build that cannot begin ends its stage at once as not done and queues nothing.
  if (storage_.beginVolumeBuild())
    then(ScanRequest::BuildStep);
  else
    listener_.stageEnded(ScanStage::Volume, false);
}

void ScanSession::beginMesh() {
  // A pass that cannot begin ends its stage at once as not done and queues nothing.
  if (storage_.beginMeshPass())
    then(ScanRequest::MeshStep);
  else
    listener_.stageEnded(ScanStage::Mesh, false);
}

void ScanSession::refuseWhileStepping(const char* whenBuilding) const {
  // raiseError throws, so when a build runs its message wins and the mesh check never runs.
  if (building()) raiseError("%s", whenBuilding);
  if (makingMesh()) raiseError("The mesh is being made: wait for it, or Cancel it first");
}

void ScanSession::stepBuild(const BuildPacing& budget) {
  // A build cancelled after its step was queued leaves nothing to do: nothing is queued and the
  // run ends.
  if (!building()) return;
  // The step that ends the build reports the volume done (stageDone).
  if (stepFor(budget.budget, budget.maxFrames, [this] { return storage_.stepVolumeBuild(1); }))
    then(ScanRequest::BuildStep);
  else
    listener_.stageEnded(ScanStage::Volume, true);
}

void ScanSession::stepMesh(const BuildPacing& budget) {
  if (!makingMesh()) return;
  // Each call does one piece, so time is checked between pieces; `last` keeps the final answer to
  // tell Made from Failed once the loop stops.
  MeshStep last = MeshStep::More;
  const auto step = [&] { return (last = storage_.stepMeshPass(1)) == MeshStep::More; };
  if (stepFor(budget.budget, budget.maxMeshPieces, step))
    then(ScanRequest::MeshStep);
  else
    listener_.stageEnded(ScanStage::Mesh, last == MeshStep::Made);
}

}  // namespace quorel
