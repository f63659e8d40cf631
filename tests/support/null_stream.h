#pragma once
// An output stream that drops everything: fuzz targets and tests silence
// diagnostics with it (DiagRedirect redirect(nullStream());).

#include <ostream>
#include <streambuf>

namespace quorel {

inline std::ostream& nullStream() {
  struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
  };
  static NullBuffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}

}  // namespace quorel
