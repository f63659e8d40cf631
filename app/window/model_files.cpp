// The window's saves and loads of a model, in the units its configuration
// gives.
#include "app/cell_size_setting.h"
#include "app/scene/show_model_file.h"
#include "app/window/app_window.h"
#include "mesh/io/model_saving.h"
#include "quorel/settings.h"

namespace quorel {

void AppWindow::saveModel(const pnt& root, const std::string& path) const {
  quorel::saveModel(root, path, configuredModelUnits(getRoot()));
}

std::vector<std::string> AppWindow::showModelFile(MeshView& view, const char* path) const {
  return quorel::showModelFile(view, path, configuredModelUnits(getRoot()));
}

}  // namespace quorel
