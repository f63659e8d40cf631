/*
 * Routes progress captions and fractions to one process-wide listener and skips any callback that
 * is not set. ProgressScope installs a listener for its lifetime and puts the previous one back
 * when it is destroyed, so scopes must end in the reverse order of their creation.
 */
#include "quorel/progress.h"

#include <utility>

namespace quorel {

namespace {

ProgressListener& listener() {
  static ProgressListener current;
  return current;
}

}  // namespace

void progressTitle(std::string_view caption) {
  if (listener().title) listener().title(caption);
}

void progressValue(float fraction) {
  if (listener().value) listener().value(fraction);
}

ProgressScope::ProgressScope(ProgressListener installed) : previous_(std::exchange(listener(), std::move(installed))) {}

ProgressScope::~ProgressScope() { listener() = std::move(previous_); }

}  // namespace quorel
