// quorel-tool mesh: converts a mesh file and runs the post-processing
// operations on the way.

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "mesh/decimate.h"
#include "mesh/io/model_loading.h"
#include "mesh/io/model_saving.h"
#include "mesh/io/model_units.h"
#include "mesh/reformat.h"
#include "mesh/split.h"
#include "mesh/weld.h"
#include "quorel/atomic_file.h"
#include "quorel/error.h"
#include "quorel/numbers.h"
#include "quorel_tool/command.h"
#include "quorel_tool/tool_options.h"

namespace quorel {

namespace {

// Filled by CLI11 through the references defineMesh binds, then read by runMesh.
struct MeshOptions {
  std::string in, out;
  bool weld = false;
  bool split = false;
  // Left empty, it means no decimation. A value given is degrees in 0..180, as the validator in
  // defineMesh checks.
  std::optional<double> decimateDegrees;
  bool force = false;  // replace a read-only OUT of the user's
  ModelUnits units;    // --cell-mm
};

// Adds up the rows of each mesh's "vert" and "verti" arrays. A mesh without its own "vert" adds
// triangles but no vertices.
void printCounts(std::ostream& out, const char* stage, const pnt& root) {
  int64_t vertices = 0, triangles = 0;
  const cNameSpaceArray& meshes = root.child("meshes").rNsa();
  for (const pnt& mesh : meshes) {
    if (mesh.has("vert")) vertices += mesh.child("vert").rCa().ny;
    triangles += mesh.child("verti").rCa().ny;
  }
  out << stage << ": " << meshes.size() << " meshes, " << vertices << " vertices, " << triangles << " triangles\n";
}

// Steps in order: check OUT, load, make each mesh self-contained, then optionally split, weld and
// decimate, then save. Each step prints its counts.
int runMesh(const MeshOptions& o, std::ostream& out, std::ostream& err) {
  std::optional<ReadOnlyReplacement> asked;
  // Constructed only with --force, and held until the function returns, past the save.
  if (o.force) asked.emplace();
  checkSaveTarget(o.out);  // before a long load and decimation
  pnt loaded;
  std::vector<std::string> losses;
  loadModel(loaded, o.in.c_str(), &losses, o.units);
  // Each line loadModel reports is printed as a warning, and the conversion goes on.
  for (const std::string& line : losses) err << "warning: " << o.in << ": " << line << "\n";
  // The writers and the weld need each mesh's own vertices: compact meshes
  // that share an earlier mesh's array into self-contained ones.
  pnt root = loaded;
  bool selfContained = true;
  // Stays true only if every mesh has its own "vert". An empty mesh list counts as self-contained.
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
  // Taken after the split, so the weld and the decimation work on the meshes the split left.
  cNameSpaceArray& meshes = root.child("meshes").rNsa();
  if (o.weld) {
    for (pnt& mesh : meshes) remove_duplicated_vert(mesh.rNs());
    printCounts(out, "welded", root);
  }
  if (o.decimateDegrees) {
    // The angle becomes its cosine. For example, 30 degrees gives about 0.866, 0 gives 1 and 180
    // gives -1.
    const auto threshold = static_cast<float>(std::cos(radians(*o.decimateDegrees)));
    for (pnt& mesh : meshes) {
      // Each mesh is copied into an sMesh, decimated there and written back into the same entry of
      // the list.
      sMesh working(mesh);
      working.decimateByAngle(threshold);
      working.writeBack(mesh);
    }
    printCounts(out, "decimated", root);
  }
  saveModel(root, o.out, o.units);
  out << "wrote " << o.out << "\n";
  return 0;
}

// The options live behind a shared_ptr, so the references CLI11 holds and the returned closure
// stay valid after this returns.
CommandRun defineMesh(CLI::App& command) {
  auto o = std::make_shared<MeshOptions>();
  command.add_option("IN", o->in, "the mesh file to read")->required();
  command.add_option("OUT", o->out, "the mesh file to write")->required();
  command.add_flag("--weld", o->weld, "merge vertices of equal position");
  command.add_flag("--split", o->split, "split into connected meshes");
  command.add_option("--decimate-angle", o->decimateDegrees, "decimate vertices with a corner wider than A degrees")
      ->check(CLI::Validator(
          [](const std::string& text) -> std::string {
            char* end = nullptr;
            const double degrees = std::strtod(text.c_str(), &end);
            // The text must be non-empty and read in full. For example, "30" passes, while "30x",
            // "" and "181" fail. A NaN fails every comparison and is rejected.
            if (!text.empty() && *end == '\0' && degrees >= 0 && degrees <= 180) return {};
            return "'" + text + "' is not an angle of 0 to 180 degrees";
          },
          ""))
      ->type_name("A");
  command.add_flag("--force", o->force, "replace a read-only OUT of your own");
  // The same units reach saveModel, for the millimetre formats.
  addCellMillimetresOption(command, o->units);
  return [o](std::ostream& out, std::ostream& err) { return runMesh(*o, out, err); };
}

const ToolCommandRegistrar kMesh{{"mesh", "mesh IN OUT [--weld] [--decimate-angle A] [--split] [--cell-mm MM] [--force]",
                                  "convert a mesh (intern, .3ds, .x, .glb/.gltf, .obj, .ply, .stl) to .obj (with "
                                  "its .mtl and texture), .x, .3ds (with its JPEG texture), .ns, .glb, .ply or .stl; "
                                  "optionally split into connected meshes, "
                                  "weld, or decimate vertices with a corner wider than A degrees; the millimetre "
                                  "formats take a printed cell of MM (default 19.05); --force replaces a read-only OUT of your own",
                                  defineMesh}};

}  // namespace

}  // namespace quorel
