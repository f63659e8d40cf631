#include "app/scene/show_model_file.h"

#include "mesh/io/model_loading.h"
#include "quorel/settings.h"

namespace quorel {

void showModelFile(MeshView& view, const char* path) {
  pnt loaded;
  loadModel(loaded, path);
  if (getDebugLevel() > 0) loaded.dump("root");
  view.showModel(loaded);
}

}  // namespace quorel
