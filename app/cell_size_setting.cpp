/*
 * Walks "mesh", "cell_mm" and "value", checking the type before each step, and returns
 * default-constructed ModelUnits when any step or the range check fails.
 */
#include "app/cell_size_setting.h"

namespace quorel {

ModelUnits configuredModelUnits(const pnt& config) {
  pnt block, widget, value;
  if (config.type() != tNameSpace || !config.find("mesh", block) || block.type() != tNameSpace ||
      !block.find("cell_mm", widget) || widget.type() != tNameSpace || !widget.find("value", value) ||
      value.type() != tFloat || !validCellMillimetres(value.rFloat())) {
    return {};
  }
  return ModelUnits{value.rFloat()};
}

}  // namespace quorel
