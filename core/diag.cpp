#include "quorel/diag.h"

#include <iomanip>
#include <iostream>

namespace {
std::ostream* current = &std::cout;
}

std::ostream& diag() { return *current; }

DiagRedirect::DiagRedirect(std::ostream& target) : previous_(current) { current = &target; }

DiagRedirect::~DiagRedirect() { current = previous_; }

void traceValue(double value, const char* label, int significantDigits) {
  std::ostream& out = diag();
  const std::streamsize previous = out.precision(significantDigits);
  out << std::setw(15) << value << label << "\n";
  out.precision(previous);
}
