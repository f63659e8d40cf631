/*
 * Sends diagnostic output through one stream pointer that starts at std::cout and that
 * DiagRedirect swaps for its lifetime, restoring the old one on destruction; stepTrace writes
 * there only when the debug level is above 0.
 */
#include "quorel/diag.h"

#include <iostream>

#include "quorel/settings.h"

namespace quorel {

namespace {
std::ostream* current = &std::cout;
}

std::ostream& diag() { return *current; }

std::ostream& stepTrace() {
  static std::ostream dropped(nullptr);
  dropped.clear();  // a null stream marks itself bad at every write
  return getDebugLevel() > 0 ? diag() : dropped;
}

DiagRedirect::DiagRedirect(std::ostream& target) : previous_(current) { current = &target; }

DiagRedirect::~DiagRedirect() { current = previous_; }

void traceValue(double value, const char* label, int significantDigits) {
  std::ostream& out = diag();
  // The precision is put back afterwards, so later output on the shared stream keeps its format.
  const std::streamsize previous = out.precision(significantDigits);
  traceCount(out, value, label);
  out.precision(previous);
}

}  // namespace quorel
