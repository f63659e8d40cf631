/*
 * Replaces the whole root configuration, dropping any earlier keys, with a fresh tree whose
 * view/Scale/value holds the given float.
 */
#include "tools/model_samples/sample_view.h"

#include "quorel/settings.h"

namespace quorel {

void setViewScale(float value) {
  pnt scale = pnt::make(tNameSpace);
  scale.addFloat("value", value);
  pnt view = pnt::make(tNameSpace);
  view.rNs().insert("Scale", tNameSpace, scale);
  getRoot() = pnt::make(tNameSpace);
  getRoot().rNs().insert("view", tNameSpace, view);
}

}  // namespace quorel
