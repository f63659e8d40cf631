#pragma once
// What feeds the preview's hull: the frame intake tells it of every stream
// and stored frame (frame_observer.h), and the frames wait until a step
// carves with them. The steps keep to a share of the time, so that the
// camera keeps its frame rate while the preview forms: a step that took t
// lets the next begin only t (1 - share) / share later.
//
// Runs on the intake's thread; the frames are the intake's own handles.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "scan/frames/frame_observer.h"
#include "scan/preview/preview_hull.h"
#include "scan/preview/preview_sight.h"

namespace quorel {

// The share of the time the preview takes while frames stream in, and
// after the stream, while the volume is built and the preview catches up.
inline constexpr double kStreamingShare = 0.05;
inline constexpr double kCatchUpShare = 0.25;

class PreviewFeed : public FrameObserver {
 public:
  using Clock = std::chrono::steady_clock;

  // With the coarse page mask as its evidence unless another is given.
  explicit PreviewFeed(std::unique_ptr<PreviewEvidence> evidence = nullptr);

  // A new stream drops the hull and the frames waiting; a new hull stands
  // over the stream's cube. Ignored while off.
  void streamCleared() noexcept override;
  void streamStarted(const StreamShape& shape, const CubePlacement& cube) noexcept override;
  // The frame waits for a step (ignored while off or before a stream).
  void frameStored(const pnt& frame, int32_t index) noexcept override;

  // Carves with the newest frame waiting, unless the last step's share of
  // the time (0 < share <= 1) forbids it yet; answers whether it carved.
  // A frame the evidence fails on is passed over, with a line on diag().
  bool step(double share);
  // Carves with every frame waiting, newest first.
  void catchUp();
  // `spent` more went to the preview elsewhere (drawing it): the next step
  // waits as if a step had taken it, at `share`.
  void charge(Clock::duration spent, double share);

  // Off: the hull and the frames waiting go, and nothing is taken until a
  // stream starts while on.
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }
  // The hull of the current stream; null before one (or while off).
  const PreviewHull* hull() const { return hull_ ? &*hull_ : nullptr; }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  void carveNext();
  void drop() noexcept;

  std::unique_ptr<PreviewEvidence> evidence_;
  std::optional<PreviewHull> hull_;
  StreamShape shape_;
  std::vector<pnt> waiting_;  // oldest first
  Clock::time_point nextStep_{};
  bool enabled_ = true;
};

}  // namespace quorel
