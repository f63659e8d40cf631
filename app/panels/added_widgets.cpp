/*
 * Adds the "capture"/"preview" check box at most once: a missing or non-map block, or an existing
 * entry, leaves the tree unchanged.
 */
#include "app/panels/added_widgets.h"

namespace quorel {

void addPreviewCheck(const pnt& root) {
  if (!root.has("capture")) return;
  const pnt& capture = root.child("capture");
  if (capture.type() != tNameSpace || capture.has("preview")) return;
  const pnt& check = capture.addNameSpace("preview", cNameSpace());
  check.addString("type", "check");
  check.addInt("value", 1);
}

}  // namespace quorel
