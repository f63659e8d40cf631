#pragma once
// The diagnostics stream: tree dumps, timing lines and trace values go here.
// It is the standard output unless a test redirects it.

#include <iosfwd>

std::ostream& diag();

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
