/*
 * Chooses a writer by the path's suffix and gives every raised failure a single "write error:
 * <path>: " prefix.
 */
#include "mesh/io/model_saving.h"

#include <string_view>

#include "mesh/io/assimp_export.h"
#include "mesh/io/export_3ds.h"
#include "mesh/io/model_format.h"
#include "mesh/io/text_writers.h"
#include "mesh/mesh_tree.h"
#include "quorel/error.h"
#include "quorel/intern.h"

namespace quorel {

namespace {

void saveInternModel(const pnt& root, const std::string& path) {
  // Only meshes whose "vert" is a float array are checked. A non-finite value raises before
  // saveIntern writes anything.
  for (const pnt& mesh : writerMeshList(root)) {
    pnt vert;
    if (mesh.type() == tNameSpace && mesh.find("vert", vert) && vert.type() == tArray && vert.rCa().type == tFloat) {
      checkFinite(vert.rCa(), "vert");
    }
  }
  saveIntern(path, root);
}

}  // namespace

void saveModel(const pnt& root, const std::string& path, const ModelUnits& units) {
  const std::optional<ModelFormat> format = saveFormatOf(path);
  if (!format) raiseError("%s: unknown output kind (use %s)", path.c_str(), savableSuffixes());
  try {
    // X, ThreeDs and Intern have their own writers. Every other savable format goes to the
    // exchange writer with `units`.
    switch (*format) {
      case ModelFormat::X: writeX(root, path); break;
      case ModelFormat::ThreeDs: saveAs3ds(root, path); break;
      case ModelFormat::Intern: saveInternModel(root, path); break;
      default: saveExported(root, path, *format, units); break;
    }
  } catch (const char* message) {
    // A model the format cannot hold is refused before anything is written:
    // say which save it was.
    if (std::string_view(message).starts_with("write error: ")) throw;
    raiseError("write error: %s: %s", path.c_str(), message);
  }
}

// Uses the same suffix test as saveModel's first step.
bool isModelPath(const std::string& path) { return saveFormatOf(path).has_value(); }

}  // namespace quorel
