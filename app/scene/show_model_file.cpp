/*
 * Loads a model file into a new tree, dumps it when debugging, makes it the view's model and
 * returns what the load lost.
 */
#include "app/scene/show_model_file.h"

#include "mesh/io/model_loading.h"
#include "quorel/settings.h"

namespace quorel {

std::vector<std::string> showModelFile(MeshView& view, const char* path, const ModelUnits& units) {
  pnt loaded;
  std::vector<std::string> losses;
  loadModel(loaded, path, &losses, units);
  if (getDebugLevel() > 0) loaded.dump("root");
  view.showModel(loaded);
  return losses;
}

}  // namespace quorel
