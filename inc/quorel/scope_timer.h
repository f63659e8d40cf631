#pragma once
// Prints how long a block took when the block ends (also by an exception):
//   label " time " milliseconds " ms\n"
// on diag(), measured with a monotonic wall clock.

#include <chrono>
#include <string>
#include <string_view>

namespace quorel {

class ScopeTimer {
 public:
  // Keeps at most the first 255 characters of the name.
  explicit ScopeTimer(std::string_view name);
  ~ScopeTimer() { report(); }
  ScopeTimer(const ScopeTimer&) = delete;
  ScopeTimer& operator=(const ScopeTimer&) = delete;

 private:
  void report() const noexcept;
  std::chrono::steady_clock::time_point start_;
  std::string label_;
};

}  // namespace quorel
