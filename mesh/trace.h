#pragma once
// The mesh code's trace lines on diag():
//   count line:    value right-aligned in 15 columns, then the label, "\n"
//   labelled line: text right-aligned in 15 columns, " \"text\"\n"

#include <iomanip>
#include <ostream>
#include <string_view>

#include "quorel/diag.h"

template <class T>
void traceCount(const T& value, std::string_view label) {
  diag() << std::setw(15) << value << label << "\n";
}

inline void traceLabel(std::string_view text) { diag() << std::setw(15) << text << " \"" << text << "\"\n"; }
