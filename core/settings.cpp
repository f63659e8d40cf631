/*
 * Holds the process-wide configuration root, a map created on first use, and a debug level that is
 * zero until it is set.
 */
#include "quorel/settings.h"

namespace quorel {

namespace {
int32_t debugLevel = 0;
}

pnt& getRoot() {
  static pnt rootConfig = pnt::make(tNameSpace);
  return rootConfig;
}

int32_t getDebugLevel() { return debugLevel; }

void setDebugLevel(int32_t level) { debugLevel = level; }

}  // namespace quorel
