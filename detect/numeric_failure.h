#pragma once

namespace quorel {

// NumericFailure: the documented ways the numbers of one frame can defeat the
// detection (a minimiser that does not converge or meets NaN, a projection
// outside its bins). CpuDet turns exactly these into "no detection" for the
// frame; anything else it lets through, so a bug never hides as a lower
// acceptance rate. Misuse of a detection function by its caller is an
// assert, not an exception.

struct NumericFailure {
  const char* message;  // a static string, one of the messages the throwing function documents
};

[[noreturn]] inline void raiseNumericFailure(const char* message) { throw NumericFailure{message}; }

}  // namespace quorel
