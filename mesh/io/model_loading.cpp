#include "mesh/io/model_loading.h"

#include <iostream>

#include "quorel/error.h"
#include "quorel/intern.h"
#include "mesh/io/loader_3ds.h"
#include "mesh/mesh_tree.h"
#include "quorel/diag.h"
#include "mesh/io/x_reader.h"
#include "quorel/settings.h"

namespace {

bool readIntern(const char* fileName, pnt& tree) {
  try {
    pnt read = loadIntern(fileName);
    if (read.type() != tNameSpace) return false;
    tree = read;
    if (getDebugLevel() > 0) tree.dump("model");
    return true;
  } catch (...) {
    return false;  // not an intern file: the next reader tries
  }
}

bool read3ds(const char* fileName, pnt& tree) {
  pnt read = pnt::make(tNameSpace);
  try {
    Loader3ds(fileName).load(read);
  } catch (const char* message) {
    std::cerr << "Error: " << message << "\n";
    return false;
  } catch (...) {
    std::cerr << "Unknow error!\n";
    return false;
  }
  tree = read;
  return true;
}

bool readX(const char* fileName, pnt& tree) {
  XFileReader reader(fileName);
  pnt read;
  if (reader.parse(read) != 0) {
    std::cerr << "Error: " << reader.error() << "\n";
    return false;
  }
  tree = read;
  return true;
}

}  // namespace

pnt findMeshNode(const pnt& tree) {
  pnt node = tree;
  for (int step = 0; step < kMaxFrameDescent && !node.has("meshes"); ++step) {
    cNameSpaceArray& frames = node.child("frames").rNsa();
    if (frames.empty()) raiseError("[%s] is empty", "frames");
    node = frames[0];
  }
  if (!node.has("meshes")) raiseError("[%s] not found", "meshes");
  return node;
}

void loadModel(pnt& root, const char* fileName) {
  traceCount(fileName, " name");
  pnt tree;
  const bool loaded = readIntern(fileName, tree) || read3ds(fileName, tree) || readX(fileName, tree);
  if (!loaded) tree = pnt::make(tNameSpace);
  if (getDebugLevel() > 0) tree.dump("namespace::");
  pnt node = findMeshNode(tree);
  for (pnt& mesh : node.child("meshes").rNsa()) {
    if (mesh.type() != tNameSpace) continue;  // validateModel names it
    mesh.remove("vbo", false);
    mesh.remove("vboi", false);
  }
  validateModel(node);
  root = node;
}
