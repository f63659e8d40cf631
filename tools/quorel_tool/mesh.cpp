// quorel-tool mesh: converts a mesh file and runs the post-processing
// operations on the way.

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "quorel/atomic_file.h"
#include "quorel/error.h"
#include "mesh/decimate.h"
#include "mesh/io/model_loading.h"
#include "mesh/io/model_saving.h"
#include "mesh/io/model_units.h"
#include "mesh/reformat.h"
#include "mesh/split.h"
#include "mesh/weld.h"
#include "quorel_tool/command.h"
#include "quorel/numbers.h"

namespace quorel {

namespace {

struct MeshOptions {
  std::string in, out;
  bool weld = false;
  bool split = false;
  bool decimate = false;
  double decimateDegrees = 0;
};

MeshOptions parseOptions(const std::vector<std::string>& args) {
  MeshOptions o;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--weld") {
      o.weld = true;
    } else if (args[i] == "--split") {
      o.split = true;
    } else if (args[i] == "--decimate-angle") {
      if (++i == args.size()) raiseError("--decimate-angle needs an angle in degrees");
      char* end = nullptr;
      o.decimateDegrees = std::strtod(args[i].c_str(), &end);
      if (end == args[i].c_str() || *end != '\0' || !(o.decimateDegrees >= 0 && o.decimateDegrees <= 180)) {
        raiseError("--decimate-angle: '%s' is not an angle of 0 to 180 degrees", args[i].c_str());
      }
      o.decimate = true;
    } else if (args[i] == "--cell-mm") {
      if (++i == args.size()) raiseError("--cell-mm needs the printed cell's size in millimetres");
      setCellMillimetres(parseCellMillimetres(args[i]));
    } else if (args[i].starts_with("--")) {
      raiseError("unknown option %s", args[i].c_str());
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) raiseError("usage: quorel-tool mesh IN OUT [--weld] [--decimate-angle A] [--split] [--cell-mm MM]");
  o.in = files[0];
  o.out = files[1];
  return o;
}

void printCounts(std::ostream& out, const char* stage, const pnt& root) {
  int64_t vertices = 0, triangles = 0;
  const cNameSpaceArray& meshes = root.child("meshes").rNsa();
  for (const pnt& mesh : meshes) {
    if (mesh.has("vert")) vertices += mesh.child("vert").rCa().ny;
    triangles += mesh.child("verti").rCa().ny;
  }
  out << stage << ": " << meshes.size() << " meshes, " << vertices << " vertices, " << triangles << " triangles\n";
}

int runMesh(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const MeshOptions o = parseOptions(args);
  checkSaveTarget(o.out);  // before a long load and decimation
  pnt loaded;
  std::vector<std::string> losses;
  loadModel(loaded, o.in.c_str(), &losses);
  for (const std::string& line : losses) err << "warning: " << o.in << ": " << line << "\n";
  // The writers and the weld need each mesh's own vertices: compact meshes
  // that share an earlier mesh's array into self-contained ones.
  pnt root = loaded;
  bool selfContained = true;
  for (const pnt& mesh : loaded.child("meshes").rNsa()) selfContained = selfContained && mesh.has("vert");
  if (!selfContained) {
    root = pnt::make(tNameSpace);
    root.addString("name", "ROOT");
    root.addNsa("meshes", compactMeshes(loaded, true));
  }
  printCounts(out, "loaded", root);
  if (o.split) {
    splitObjectsCompact(root);
    printCounts(out, "split", root);
  }
  cNameSpaceArray& meshes = root.child("meshes").rNsa();
  if (o.weld) {
    for (pnt& mesh : meshes) remove_duplicated_vert(mesh.rNs());
    printCounts(out, "welded", root);
  }
  if (o.decimate) {
    const auto threshold = static_cast<float>(std::cos(radians(o.decimateDegrees)));
    for (pnt& mesh : meshes) {
      sMesh working(mesh);
      working.decimateByAngle(threshold);
      working.writeBack(mesh);
    }
    printCounts(out, "decimated", root);
  }
  saveModel(root, o.out);
  out << "wrote " << o.out << "\n";
  return 0;
}

const ToolCommandRegistrar kMesh{{"mesh", "mesh IN OUT [--weld] [--decimate-angle A] [--split] [--cell-mm MM]",
                                  "convert a mesh (intern, .3ds, .x, .glb/.gltf, .obj, .ply, .stl) to .obj (with "
                                  "its .mtl and texture), .x, .3ds (with its JPEG texture), .ns, .glb, .ply or .stl; "
                                  "optionally split into connected meshes, "
                                  "weld, or decimate vertices with a corner wider than A degrees; the millimetre "
                                  "formats take a printed cell of MM (default 19.05)",
                                  runMesh}};

}  // namespace

}  // namespace quorel
