#pragma once
// Process-wide settings that every subsystem may read. The application sets
// them once from the command line and the configuration file.

#include <cstdint>

#include "quorel/tree.h"

namespace quorel {

// The root configuration tree; holds an empty map until one is loaded.
pnt& getRoot();
// The "-v" level: above 0 trees are dumped, above 5 every event.
int32_t getDebugLevel();
void setDebugLevel(int32_t level);

}  // namespace quorel
