#pragma once
// Widgets the program adds to the configuration's blocks, so that the
// built-in tree and every configuration file keep their own bytes while
// the window still offers what came after them.

#include "quorel/tree.h"

namespace quorel {

// Adds the check box "capture"/"preview" (on) that turns the live preview
// on and off, when `root` has a "capture" block without one. A tree without
// that block is left as it is (the preview then stays on).
void addPreviewCheck(const pnt& root);

}  // namespace quorel
