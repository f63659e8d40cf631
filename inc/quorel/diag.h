#pragma once
// The diagnostics stream: tree dumps, timing lines and trace values go here.
// It is the standard output unless a test redirects it.

#include <iomanip>
#include <ostream>
#include <string_view>

std::ostream& diag();

// A trace line on diag(): value right-aligned in 15 columns as the stream
// formats it, then label (with its own leading blank) and a line feed.
template <class T>
void traceCount(const T& value, std::string_view label) {
  diag() << std::setw(15) << value << label << "\n";
}

// A labelled trace line on diag(): text right-aligned in 15 columns, then
// " \"text\"" and a line feed.
inline void traceLabel(std::string_view text) { diag() << std::setw(15) << text << " \"" << text << "\"\n"; }

// A trace line on diag(): value right-aligned in 15 columns with at most
// `significantDigits` significant digits, then label (with its own leading
// blank) and a line feed. The stream's number format is left as it was.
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
