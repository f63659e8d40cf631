#pragma once
// Process-wide settings. The application sets them once from the command
// line and the configuration file. The configuration root is the
// application's: only app/ (and the tools that drive its scene) read it;
// the libraries below take their settings from their callers.

#include <cstdint>

#include "quorel/tree.h"

namespace quorel {

// The root configuration tree; holds an empty map until one is loaded.
pnt& getRoot();
// The "-v" level: above 0 trees are dumped, above 5 every event.
int32_t getDebugLevel();
void setDebugLevel(int32_t level);

}  // namespace quorel
