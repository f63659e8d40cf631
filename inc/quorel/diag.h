#pragma once
// The diagnostics stream: tree dumps, timing lines and trace values go here.
// It is the standard output unless a test redirects it.

#include <iomanip>
#include <ostream>
#include <string_view>

namespace quorel {

std::ostream& diag();

// The trace lines of the scan's and the mesh files' inner steps (one per
// frame, per filter pass, per written block): diag() at a debug level
// above 0 ("-v"), otherwise a stream that drops them, so that a scan
// prints only its stages, warnings and errors by default.
std::ostream& stepTrace();

// Trace lines: a value right-aligned in kTraceWidth columns, then a label
// and a line feed. Each goes to diag() or to the stream given, and returns
// that stream, so a caller that must show the line at once can flush it.
inline constexpr int kTraceWidth = 15;

// value as the stream formats it, then label (with its own leading blank).
template <class T>
std::ostream& traceCount(std::ostream& out, const T& value, std::string_view label) {
  return out << std::setw(kTraceWidth) << value << label << "\n";
}
template <class T>
std::ostream& traceCount(const T& value, std::string_view label) {
  return traceCount(diag(), value, label);
}

// text, then " \"text\"".
inline std::ostream& traceLabel(std::ostream& out, std::string_view text) {
  return out << std::setw(kTraceWidth) << text << " \"" << text << "\"\n";
}
inline std::ostream& traceLabel(std::string_view text) { return traceLabel(diag(), text); }

// value with at most `significantDigits` significant digits, then label
// (with its own leading blank). The stream's number format is left as it was.
void traceValue(double value, const char* label, int significantDigits = 6);

// Redirects diagnostics for the lifetime of the object (tests use it to
// capture output); restores the previous stream when it ends.
class DiagRedirect {
 public:
  explicit DiagRedirect(std::ostream& target);
  ~DiagRedirect();
  DiagRedirect(const DiagRedirect&) = delete;
  DiagRedirect& operator=(const DiagRedirect&) = delete;

 private:
  std::ostream* previous_;
};

}  // namespace quorel
