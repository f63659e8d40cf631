/*
 * Queues the stored frames of the current stream and carves the preview hull with the newest one,
 * in rationed steps. drop empties the hull and the queue together, so every frame waiting belongs
 * to the hull standing. carveNext asks the evidence only about the box still occupied, and charge
 * spaces the steps by the time each one took.
 */
#include "scan/preview/preview_feed.h"

#include <algorithm>
#include <exception>
#include <new>

#include "detect/detection.h"
#include "quorel/diag.h"
#include "scan/preview/coarse_page_evidence.h"

namespace quorel {

namespace {

constexpr double kLeastShare = 1e-3;  // keeps the wait after a step finite

}  // namespace

PreviewFeed::PreviewFeed(std::unique_ptr<PreviewEvidence> evidence)
    : evidence_(evidence ? std::move(evidence) : std::make_unique<CoarsePageEvidence>()) {}

void PreviewFeed::drop() noexcept {
  hull_.reset();
  waiting_.clear();
}

void PreviewFeed::streamCleared() noexcept { drop(); }

void PreviewFeed::streamStarted(const StreamShape& shape, const CubePlacement& cube) noexcept {
  // The old hull goes even when no new one is made, so frames of this stream never carve an
  // earlier cube.
  drop();
  if (!enabled_ || !cube.valid()) return;
  try {
    hull_.emplace(cube);
    shape_ = shape;
  } catch (const std::bad_alloc&) {
    drop();  // no preview for this stream; the scan goes on
  }
}

void PreviewFeed::frameStored(const pnt& frame, int32_t) noexcept {
  if (!hull_) return;
  try {
    waiting_.push_back(frame);
  } catch (const std::bad_alloc&) {
    drop();
  }
}

void PreviewFeed::setEnabled(bool on) {
  enabled_ = on;
  if (!on) drop();
}

void PreviewFeed::carveNext() {
  // Newest first; the frame leaves the queue before the try, so one that throws is not tried
  // again.
  const pnt frame = waiting_.back();
  waiting_.pop_back();
  try {
    pnt detection;
    if (!frame.find("detection", detection)) return;
    const CameraPose pose = detectionPose(detection);
    const VolumeBox region = hull_->standingBox();
    // Once every voxel is carved, the standing box is empty (lo above hi) and there is nothing
    // left to look for.
    if (!poseIsFinite(pose) || !(region.lo.x < region.hi.x)) return;
    if (const std::optional<PreviewSight> sight = evidence_->sight(frame.child("data").rCa(), shape_, pose, hull_->cube(), region))
      hull_->carve(*sight);
  } catch (const char* message) {
    diag() << "preview: a frame passed over: " << message << "\n";
  }
}

bool PreviewFeed::step(double share) {
  if (!hull_ || waiting_.empty()) return false;
  const Clock::time_point start = Clock::now();
  if (start < nextStep_) return false;
  carveNext();
  charge(Clock::now() - start, share);
  return true;
}

void PreviewFeed::charge(Clock::duration spent, double share) {
  share = std::clamp(share, kLeastShare, 1.0);
  // Example: a 10 ms step at share 0.05 holds the next one back 190 ms, and at 0.25 only 30 ms.
  // The wait counts from the later of the old limit and now, so charges add up.
  nextStep_ = std::max(nextStep_, Clock::now()) +
              std::chrono::duration_cast<Clock::duration>(spent * ((1 - share) / share));
}

void PreviewFeed::catchUp() {
  while (hull_ && !waiting_.empty()) carveNext();
}

}  // namespace quorel
