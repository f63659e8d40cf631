#pragma once
// Errors travel as C strings (const char*), thrown by value. Formatted
// messages live in a small ring of static buffers, so a message raised while
// another one is still being handled does not overwrite it.

#include <cstddef>

namespace quorel {

// Formats into the next ring buffer (at most kErrorMessageMax - 1 characters,
// longer text is cut) and throws the buffer's address.
[[noreturn]] void raiseError(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline constexpr std::size_t kErrorMessageMax = 256;

}  // namespace quorel
