#pragma once
// Input of the modals drawn over the window (the file dialog, the question
// about an unsaved mesh), from the event nodes the window dispatches.

#include "app/ui/ui_context.h"
#include "quorel/tree.h"

namespace quorel {

// Gives an EVENT_MOUSE_BUTTON node ("button", "state", "mod", "x", "y") to
// `ui`; answers whether it was a press. A click counts only when a pass saw
// the press before the release: the caller runs one after a press.
bool giveMouseButton(UiContext& ui, const pnt& node);

}  // namespace quorel
