#include "quorel/error.h"

#include <array>
#include <cstdarg>
#include <cstdio>

namespace quorel {

namespace {
// Eight buffers: a handler that raises again (or formats a second message
// before printing the first) never clobbers the message it is holding. The
// buffers are fixed, so a message held past eight more raises reads other
// text but never freed memory.
constexpr std::size_t kRingSize = 8;
std::array<std::array<char, kErrorMessageMax>, kRingSize> ring;
std::size_t nextSlot = 0;
}  // namespace

void raiseError(const char* format, ...) {
  char* buffer = ring[nextSlot].data();
  nextSlot = (nextSlot + 1) % kRingSize;
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, kErrorMessageMax, format, args);
  va_end(args);
  throw static_cast<const char*>(buffer);
}

}  // namespace quorel
