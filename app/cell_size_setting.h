#pragma once
// The window's cell size of the printed page: the scale its saves and loads
// of the millimetre formats use (mesh/io/model_units.h).

#include "mesh/io/model_units.h"
#include "quorel/tree.h"

namespace quorel {

// "mesh"/"cell_mm"/"value" of `config` (a widget the user may add, any
// widget holding a float) when it is a float within the range a printed
// cell can have; otherwise, and for a configuration without it, the
// printed page's 19.05 mm. Never raises: a wrong value is the default.
ModelUnits configuredModelUnits(const pnt& config);

}  // namespace quorel
