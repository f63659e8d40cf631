#pragma once
// The C-string message a callable throws, or "<nothing thrown>".

#include <string>

namespace quorel {

template <class F>
std::string thrown(F&& f) {
  try {
    f();
  } catch (const char* m) {
    return m;
  }
  return "<nothing thrown>";
}

// The message of the exception of type E (a struct with a `message`) that a
// callable throws, or "<nothing thrown>".
template <class E, class F>
std::string thrownAs(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.message;
  }
  return "<nothing thrown>";
}

}  // namespace quorel
