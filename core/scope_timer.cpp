/*
 * Measures elapsed time on the steady clock from construction. report writes the label and the
 * whole milliseconds to diag when shown is always, and to stepTrace otherwise. Labels are cut to
 * 255 characters.
 */
#include "quorel/scope_timer.h"

#include <ostream>

#include "quorel/diag.h"

namespace quorel {

namespace {
constexpr std::size_t kLabelMax = 255;
}

ScopeTimer::ScopeTimer(std::string_view name, Shown shown)
    : start_(std::chrono::steady_clock::now()), label_(name.substr(0, kLabelMax)), shown_(shown) {}

void ScopeTimer::report() const noexcept {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  (shown_ == Shown::always ? diag() : stepTrace()) << label_ << " time " << ms << " ms\n" << std::flush;
}

}  // namespace quorel
