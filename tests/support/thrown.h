#pragma once
// The C-string message a callable throws, or "<nothing thrown>".

#include <string>

template <class F>
std::string thrown(F&& f) {
  try {
    f();
  } catch (const char* m) {
    return m;
  }
  return "<nothing thrown>";
}
