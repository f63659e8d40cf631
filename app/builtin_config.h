#pragma once
// The configuration the program carries inside itself, used when the
// configuration file cannot be used: the blocks "capture", "image", "mesh"
// and "view" with their widgets, and the "menu" list. Every string is
// tString and every number tFloat, except "case" (tInt). In the intern
// format it is one record of kBuiltinConfigBytes bytes.

#include <cstdint>

#include "quorel/tree.h"

namespace quorel {

inline constexpr int64_t kBuiltinConfigBytes = 2139;

// A new tree each call; the caller owns it and may change it freely.
pnt builtinConfig();

}  // namespace quorel
