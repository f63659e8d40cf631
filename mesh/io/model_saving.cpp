#include "mesh/io/model_saving.h"

#include <cassert>

#include "mesh/io/export_3ds.h"
#include "mesh/io/text_writers.h"
#include "mesh/mesh_tree.h"
#include "quorel/error.h"
#include "quorel/intern.h"

namespace quorel {

void saveModel(const pnt& root, const std::string& path) {
  if (path.ends_with(".obj")) {
    writeObj(root, path);
  } else if (path.ends_with(".x")) {
    writeX(root, path);
  } else if (path.ends_with(".3ds") || path.ends_with(".3DS")) {
    saveAs3ds(root, path);
  } else if (path.ends_with(".ns")) {
    for (const pnt& mesh : writerMeshList(root)) {
      pnt vert;
      if (mesh.type() == tNameSpace && mesh.find("vert", vert) && vert.type() == tArray && vert.rCa().type == tFloat) {
        checkFinite(vert.rCa(), "vert");
      }
    }
    saveIntern(path, root);
  } else {
    assert(!isModelPath(path));
    raiseError("%s: unknown output kind (use .obj, .x, .3ds or .ns)", path.c_str());
  }
}

bool isModelPath(const std::string& path) {
  for (const char* suffix : {".obj", ".x", ".3ds", ".3DS", ".ns"})
    if (path.ends_with(suffix)) return true;
  return false;
}

}  // namespace quorel
