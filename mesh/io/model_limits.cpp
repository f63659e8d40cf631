/*
 * Formats a byte limit for messages, in MiB or GiB.
 */
#include "mesh/io/model_limits.h"

#include <cstdio>

namespace quorel {

std::string byteLimitText(uint64_t bytes) {
  char text[32];
  // From 1 GiB up, three significant digits are shown: 1610612736 gives "1.5 GiB".
  if (bytes >= uint64_t{1} << 30) {
    std::snprintf(text, sizeof text, "%.3g GiB", static_cast<double>(bytes) / (uint64_t{1} << 30));
  } else {
    std::snprintf(text, sizeof text, "%llu MiB", static_cast<unsigned long long>(bytes >> 20));
  }
  return text;
}

}  // namespace quorel
