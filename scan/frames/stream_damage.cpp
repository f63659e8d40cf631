/*
 * Keeps what a stream reader passed over. Skips count frames and keep the first problem, stop
 * keeps the damage that ended the read, and dataEnded notes a missing end record. warnings turns
 * these into lines once the read is over.
 */
#include "scan/frames/stream_damage.h"

namespace quorel {

std::string frameSkipped(const std::string& why) { return "frame skipped: " + why; }

// Only the first skip is kept for the warning line; later skips only add to the count, and only
// when they are frames.
std::string StreamDamage::skip(std::string problem, bool isFrame) {
  if (isFrame) ++skippedFrames_;
  if (firstSkip_.empty()) firstSkip_ = problem;
  return problem;
}

std::string StreamDamage::skipBeforeHeader(const StreamPlace& place, bool isFrame) {
  return skip(place.problem("skipped: it comes before the stream header"), isFrame);
}

std::string StreamDamage::skipFrame(const StreamPlace& place, const std::string& why) {
  return skip(place.problem(frameSkipped(why).c_str()), true);
}

// Each call replaces the stop problem kept before.
std::string StreamDamage::stop(const StreamPlace& place, const char* message) {
  stopProblem_ = place.problem(message);
  return stopProblem_;
}

// This is set only when a header was read without an end record, so a file with no header never
// gets the cut-short warning.
void StreamDamage::dataEnded(const StreamPlace& place) { noEndRecord_ = place.headerSeen() && !place.endSeen(); }

std::vector<std::string> StreamDamage::warnings(const StreamPlace& place) const {
  const std::string frames = std::to_string(place.frames()) + " frames";
  std::vector<std::string> lines;
  if (!firstSkip_.empty())
    lines.push_back("warning: " + firstSkip_ + " (" + std::to_string(skippedFrames_) + " of " + frames + " skipped)");
  if (!stopProblem_.empty())
    lines.push_back("warning: " + stopProblem_ + " (reading stopped there, after " + frames + ")");
  if (noEndRecord_) {
    const std::string cut = "no end record after " + frames + ": the file may be cut short";
    lines.push_back("warning: " + place.fileProblem(cut.c_str()));
  }
  return lines;
}

}  // namespace quorel
