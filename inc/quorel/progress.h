#pragma once
// Progress of a long operation on the calling thread: a caption when a
// phase begins, then the fraction of it done (0 to 1). The operations only
// announce; nothing is shown unless a listener is installed, as the window
// does for its status line.

#include <functional>
#include <string_view>

namespace quorel {

void progressTitle(std::string_view caption);
void progressValue(float fraction);

struct ProgressListener {
  std::function<void(std::string_view caption)> title;  // may be empty
  std::function<void(float fraction)> value;            // may be empty
};

// Installs a listener for the lifetime of the object and restores the
// previous one when it ends (listeners nest, as tests and the window need).
class ProgressScope {
 public:
  explicit ProgressScope(ProgressListener listener);
  ~ProgressScope();
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  ProgressListener previous_;
};

}  // namespace quorel
