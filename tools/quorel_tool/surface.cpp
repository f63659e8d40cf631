// quorel-tool surface: runs a surface step (the Mesher or marching cubes)
// over a volume, without the window, and writes the mesh.

#include <charconv>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "quorel/atomic_file.h"
#include "quorel/error.h"
#include "mesh/io/model_saving.h"
#include "quorel_tool/command.h"
#include "scan/surface/surface_modules.h"
#include "tools/surface_volumes/surface_volumes.h"

namespace quorel {

namespace {
// Each voxel of distance from the shape changes a sample by 100 units.
constexpr float kDistanceSlope = 100.0f;  // sample units per voxel of an analytic distance volume
constexpr float kShellPeak = 3000.0f;     // brightness of an analytic shell for the Mesher
constexpr float kShellWidth = 3.0f;       // voxels

// Filled by parseOptions from the raw words; runSurface is registered without CLI11 options.
struct SurfaceOptions {
  std::string volumePath;  // empty for an analytic shape
  // A value above 0 selects the sphere. A value of 0 or below leaves the shape unset.
  float sphereRadius = 0.0f;
  bool box = false;
  // The side of an analytic cube volume, a multiple of 8 in 8..1024.
  int32_t size = 256;
  bool mesher = false;
  bool cubes = false;
  // Kept in the order given. applyKeys removes a key before adding it, so for a repeated key the
  // last value wins.
  std::vector<std::pair<std::string, std::string>> keys;  // header keys to set: name, value
  // Kept when no OUT operand is given.
  std::string out = "res.obj";
};

template <class T>
T parseNumber(const std::string& word, const char* what) {
  T value{};
  // The whole word must be read. For example, "12x" stops early and is rejected, and "" sets an
  // error.
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) {
    raiseError("surface: %s takes a number, not \"%.60s\"", what, word.c_str());
  }
  return value;
}

SurfaceOptions parseOptions(const std::vector<std::string>& args) {
  SurfaceOptions o;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances i past the value, so the value word is never taken as an operand. At the end of the
    // words it raises an error.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) raiseError("surface: an option lacks its value");
      return args[++i];
    };
    if (a == "--mesher") {
      o.mesher = true;
    } else if (a == "--cubes") {
      o.cubes = true;
    } else if (a == "--box") {
      o.box = true;
    } else if (a == "--sphere") {
      o.sphereRadius = parseNumber<float>(value(), "--sphere");
    } else if (a == "--size") {
      o.size = parseNumber<int32_t>(value(), "--size");
    } else if (a == "--thresh" || a == "--iters" || a == "--line" || a == "--intes" || a == "--zreduction" ||
               a == "--start") {
      // Stored without the leading "--", as applyKeys expects.
      o.keys.emplace_back(a.substr(2), value());
    } else if (a.starts_with("--")) {
      raiseError("surface: unknown option");
    } else {
      positional.push_back(a);
    }
  }
  // True when both flags or neither is given.
  if (o.mesher == o.cubes) raiseError("surface: give exactly one of --mesher and --cubes");
  // A non-positive --sphere radius with no --box means a volume file is expected.
  const bool analytic = o.sphereRadius > 0.0f || o.box;
  if (o.box && o.sphereRadius > 0.0f) raiseError("surface: give one shape");
  // Example: 256 passes; 100 (not a multiple of 8) and 1032 (above 1024) fail.
  if (o.size < 8 || o.size > 1024 || o.size % 8 != 0) raiseError("surface: --size must be a multiple of 8 in 8..1024");
  // Analytic shapes take at most OUT; a volume takes VOLUME and an optional OUT. For example,
  // "--box out.ply" gives OUT out.ply, and "vol.ns" keeps res.obj.
  const std::size_t wanted = analytic ? 1 : 2;
  if (positional.size() > wanted || (!analytic && positional.empty())) raiseError("surface: expected VOLUME and OUT");
  if (!analytic) o.volumePath = positional[0];
  if (positional.size() == wanted) o.out = positional.back();
  return o;
}

// Sets the options' header keys in the step's own names and types.
void applyKeys(const SurfaceOptions& o, const pnt& header) {
  for (const auto& [name, text] : o.keys) {
    // --thresh goes to "mesh_thresh" as a float for the Mesher, and to "thresh" as an int for
    // marching cubes.
    if (name == "thresh" && o.mesher) {
      // Removing first leaves a single value of the key in the header.
      header.remove("mesh_thresh", false);
      header.addFloat("mesh_thresh", parseNumber<float>(text, "--thresh"));
    } else if (name == "thresh") {
      header.remove("thresh", false);
      header.addInt("thresh", parseNumber<int32_t>(text, "--thresh"));
    } else if (name == "iters") {
      header.remove("mesh_iters", false);
      header.addInt("mesh_iters", parseNumber<int32_t>(text, "--iters"));
    } else if (name == "line") {
      header.remove("mesh_line", false);
      header.addFloat("mesh_line", parseNumber<float>(text, "--line"));
    } else if (name == "intes") {
      header.remove("mesh_intes", false);
      header.addFloat("mesh_intes", parseNumber<float>(text, "--intes"));
    } else if (name == "zreduction") {
      header.remove("zReduction", false);
      header.addInt("zReduction", parseNumber<int32_t>(text, "--zreduction"));
    } else {
      header.remove("startImage", false);
      header.addInt("startImage", parseNumber<int32_t>(text, "--start"));
    }
  }
  // These defaults are added only when absent, so values given or read from a saved header stay.
  if (o.cubes) {
    if (!header.has("thresh")) header.addInt("thresh", 0);
    if (!header.has("startImage")) header.addInt("startImage", -1);  // slice k at z = k
  }
}

SampleFunction analyticVolume(const SurfaceOptions& o) {
  // The centre of sample indices 0..size-1. For example, size 256 gives 127.5.
  const float middle = 0.5f * static_cast<float>(o.size - 1);
  SignedDistance shape;
  if (o.box) {
    // Corners are fractions of the side. For example, size 256 gives lo (64, 76.8, 51.2) and hi
    // (192, 179.2, 204.8).
    const float lo[3] = {0.25f * static_cast<float>(o.size), 0.3f * static_cast<float>(o.size),
                         0.2f * static_cast<float>(o.size)};
    const float hi[3] = {0.75f * static_cast<float>(o.size), 0.7f * static_cast<float>(o.size),
                         0.8f * static_cast<float>(o.size)};
    shape = boxDistance(lo, hi);
  } else {
    shape = sphereDistance(middle, middle, middle, o.sphereRadius);
  }
  // The Mesher gets a bright shell around the shape, and marching cubes a scaled distance volume.
  return o.mesher ? shellVolume(shape, kShellPeak, kShellWidth) : distanceVolume(shape, kDistanceSlope);
}

int runSurface(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  SurfaceOptions o;
  // Only argument errors become status 2 with the usage. Later raised errors go up to main's
  // handler.
  try {
    o = parseOptions(args);
  } catch (const char* message) {
    err << message << "\nusage: quorel-tool surface (VOLUME | --sphere R | --box) (--mesher | --cubes) [--size N]\n"
        << "       [--thresh T] [--iters N] [--line L] [--intes D] [--zreduction N] [--start Z] [OUT]\n";
    return 2;
  }
  checkSaveTarget(o.out);  // before a volume's read and extraction
  // The unique_ptr owns the chosen step for the rest of the run.
  const std::unique_ptr<cChain> step(o.mesher ? create_mesher() : create_cxcreate());
  pnt end;
  if (o.volumePath.empty()) {
    pnt header = makeMessage(InitMessage);
    // The analytic header carries the cube's side as dataX and dataY before the keys are applied.
    header.addInt("dataX", o.size);
    header.addInt("dataY", o.size);
    applyKeys(o, header);
    end = streamVolume(*step, header, {o.size, o.size, o.size}, analyticVolume(o));
  } else {
    // For a saved volume, the keys are applied through the callback to the header read from the
    // file.
    end = streamSavedVolume(o.volumePath, *step, [&](const pnt& header) { applyKeys(o, header); });
  }
  // Without a "meshes" child the step made no surface, and the run returns 1 with nothing saved.
  if (!end.has("meshes")) {
    err << "surface: no surface found\n";
    return 1;
  }
  // Only the first mesh is counted for the report line.
  const pnt& mesh = end.child("meshes").item(0);
  // Saved with the default units, since this command has no --cell-mm.
  saveModel(end, o.out);
  out << mesh.child("vert").rCa().ny << " vertices, " << mesh.child("verti").rCa().ny << " triangles -> " << o.out
      << "\n";
  return 0;
}

const ToolCommandRegistrar kSurface{
    {"surface", "surface (VOLUME | --sphere R | --box) (--mesher | --cubes) [--thresh T ...] [OUT]",
     "extract a mesh from a saved volume stream or an analytic shape (.obj, .x, .3ds or .ns)", runSurface}};
}  // namespace

}  // namespace quorel
