#pragma once
// Prints how long a block took when the block ends (also by an exception):
//   label " time " milliseconds " ms\n"
// on diag() (or stepTrace(), diag.h, for an inner step's timer), measured
// with a monotonic wall clock.

#include <chrono>
#include <string>
#include <string_view>

namespace quorel {

class ScopeTimer {
 public:
  enum class Shown { always, inStepTrace };
  // Keeps at most the first 255 characters of the name.
  explicit ScopeTimer(std::string_view name, Shown shown = Shown::always);
  ~ScopeTimer() { report(); }
  ScopeTimer(const ScopeTimer&) = delete;
  ScopeTimer& operator=(const ScopeTimer&) = delete;

 private:
  void report() const noexcept;
  std::chrono::steady_clock::time_point start_;
  std::string label_;
  Shown shown_;
};

}  // namespace quorel
