#pragma once
// What a reader of a saved frame stream passed over, kept so that it can
// warn of it once the read has ended, a line each: the window traces the
// lines, the tools print them on standard error. Every reader of a stream
// skips the same records with the same words:
//
//   "<place>: skipped: it comes before the stream header"   any record
//       before the header (it would join another stream)
//   "<place>: frame skipped: <why>"                          a frame that
//       does not fit its stream
//
// where <place> is StreamPlace's "scan.ns: frame 12".

#include <cstdint>
#include <string>
#include <vector>

#include "scan/frames/stream_place.h"

namespace quorel {

// "frame skipped: <why>", the words for a frame passed over.
std::string frameSkipped(const std::string& why);

class StreamDamage {
 public:
  // Each notes a record passed over at `place` and returns its problem as
  // told above; frames are counted.
  std::string skipBeforeHeader(const StreamPlace& place, bool isFrame);
  std::string skipFrame(const StreamPlace& place, const std::string& why);
  // The damage that ended the read (a record that cannot be read or used):
  // "<place>: <message>".
  std::string stop(const StreamPlace& place, const char* message);
  // The data ran out: a stream with a header and without its end record
  // may be cut short.
  void dataEnded(const StreamPlace& place);

  int32_t skippedFrames() const { return skippedFrames_; }
  // None for a clean file:
  //   "warning: <first record passed over> (3 of 120 frames skipped)"
  //   "warning: <the damage that ended the read> (reading stopped there, after 120 frames)"
  //   "warning: <file>: no end record after 120 frames: the file may be cut short"
  // counting the frame records `place` read.
  std::vector<std::string> warnings(const StreamPlace& place) const;

 private:
  std::string skip(std::string problem, bool isFrame);

  int32_t skippedFrames_ = 0;
  std::string firstSkip_;     // the first record passed over
  std::string stopProblem_;   // the damage that ended the read
  bool noEndRecord_ = false;  // the data ended after the header without an end record
};

}  // namespace quorel
