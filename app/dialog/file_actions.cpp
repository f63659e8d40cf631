#include "app/dialog/file_actions.h"

#include <filesystem>
#include <system_error>

#include "app/app_settings.h"
#include "app/dialog/checkerboard.h"
#include "mesh/io/export_3ds.h"
#include "quorel/error.h"
#include "scan/store/image_storage.h"

namespace quorel {

std::size_t findInOutputPath(std::string_view suffix) { return appSettings().outputPath.find(suffix); }

std::string outputPathPlus(std::string_view suffix) { return appSettings().outputPath + std::string(suffix); }

std::string mesh3dsSavePath(const std::string& path) {
  if (path.find(".3ds") != std::string::npos || path.find(".3DS") != std::string::npos) return path;
  return path + ".3ds";
}

std::string checkerboardSavePath(const std::string& path) {
  if (path.find(".doc") != std::string::npos) return path;
  return path + ".doc";
}

void performFileAction(int32_t action, const std::string& path, const FileActionTargets& targets) {
  // A save must not turn "<dir>" into "<dir>.doc" beside it, nor a load
  // read a directory as a frame stream.
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored))
    raiseError("%s error: %s: is a directory", action == kActionLoad ? "read" : "write", path.c_str());
  switch (action) {
    case kActionSaveMesh3ds:
      if (targets.model) saveModel3ds(*targets.model, mesh3dsSavePath(path));
      break;
    case kActionSaveResult:
      if (targets.storage) targets.storage->saveResult(path);
      break;
    case kActionSaveRaw:
      if (targets.storage) targets.storage->saveRaw(path);
      break;
    case kActionWriteCheckerboard:
      writeCheckerboard(checkerboardSavePath(path));
      break;
    case kActionLoad:
      if (targets.load) targets.load(path);
      break;
    default:
      break;
  }
}

}  // namespace quorel
