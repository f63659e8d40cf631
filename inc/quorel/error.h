#pragma once
// Errors travel as C strings (const char*), thrown by value. Formatted
// messages live in a small ring of static buffers, so a message raised while
// another one is still being handled does not overwrite it.

#include <cstddef>

namespace quorel {

// Formats into the next ring buffer (at most kErrorMessageMax - 1 characters,
// longer text is cut) and throws the buffer's address.
[[noreturn]] void raiseError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Room for a whole message: a path (at most 4096 bytes) or a name the
// readers accept (declaration tokens up to 16382 bytes) several times over,
// with the text around them, so the reason at the end of a message about a
// long path is never cut away. Only text beyond any such input is cut.
inline constexpr std::size_t kErrorMessageMax = 64 * 1024;

}  // namespace quorel
