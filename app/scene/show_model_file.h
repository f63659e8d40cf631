#pragma once
// The mesh half of reading the input file: a model file shown in the view.

#include <string>
#include <vector>

#include "mesh/io/model_units.h"
#include "mesh/view/mesh_view.h"

namespace quorel {

// Loads `path` (intern tree, .3ds or .x, whatever its name says) with
// loadModel into a new tree (an exchange format's millimetres in cells of
// `units`), dumps it as "root" above debug level 0,
// prepares it and makes it the view's model (MeshView::showModel). Returns
// what the load lost (loadModel's losses, for the status line). Raises
// loadModel's message (the file is no model: the caller takes it for a
// frame stream) or the preparation's; the view keeps its model then.
std::vector<std::string> showModelFile(MeshView& view, const char* path, const ModelUnits& units);

}  // namespace quorel
