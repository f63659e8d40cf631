// quorel-tool scan [--cube-size S] [--mesh-thresh T] [--surface edges|carve|evidence|fusion]
// [--cell-mm MM] [--board COLSxROWS] STREAM OUT: the whole scan as the
// window runs it, without the window: the saved frame stream through the
// file source (detection of frames that carry none, angle bins), the volume
// build and the mesh making pass, then the mesh saved by OUT's suffix (.obj,
// .x, .3ds with its JPEG beside it, .ns, .glb, .ply, .stl; --cell-mm sets
// the printed cell for the millimetre formats). --surface chooses the
// surface: the volume's edges alone, or the edges with the hull carved
// through the page (the default). --board names the board's inner corners.
// One progress line per stage with its time. Needs an X display (xvfb-run
// without one).

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "mesh/io/model_format.h"
#include "mesh/io/model_saving.h"
#include "mesh/io/model_units.h"
#include "mesh/triangle_mesh_tree.h"
#include "quorel/atomic_file.h"
#include "quorel/error.h"
#include "quorel_tool/command.h"
#include "quorel_tool/tool_options.h"
#include "tools/store_session/store_session.h"

namespace quorel {

namespace {

constexpr const char* kUsage =
    "scan [--cube-size S] [--mesh-thresh T] [--surface edges|carve|evidence|fusion] [--cell-mm MM] [--board COLSxROWS] STREAM OUT";

class StageClock {
 public:
  // Seconds since the last call (or construction).
  double lap() {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return seconds;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

void printStage(std::ostream& out, const char* format, int a, int b, double seconds) {
  char line[200];
  std::snprintf(line, sizeof line, format, a, b);
  out << line;
  std::snprintf(line, sizeof line, " (%.2f s)\n", seconds);
  out << line << std::flush;
}

struct ScanOptions {
  ScanSettings settings;
  std::string stream, out;
  ModelUnits units;  // --cell-mm
};

int runScan(const ScanOptions& o, std::ostream& out, std::ostream& err) {
  const ScanSettings& settings = o.settings;
  checkSaveTarget(o.out);       // minutes before the save, not after
  std::ostream quiet(nullptr);  // the store's trace lines
  StageClock clock;
  StoreSession session(settings, quiet);
  ImageStorage& storage = session.storage();
  printStage(out, "GL window ready", 0, 0, clock.lap());

  bool streamEnded = false, volumeBuilt = false, meshMade = false;
  session.run(o.stream, ScanStage::Mesh, err, [&](ScanStage stage, bool done) {
    switch (stage) {
      case ScanStage::Stream:
        streamEnded = true;
        printStage(out, "read the stream: %d frames stored in %d angle bins", storage.storedFrames(),
                   storage.intake().bins().usedBins(), clock.lap());
        break;
      case ScanStage::Volume:
        volumeBuilt = done;
        if (done) printStage(out, "volume built from %d frames", storage.storedFrames(), 0, clock.lap());
        break;
      case ScanStage::Mesh:
        meshMade = done;
        if (done) printStage(out, "mesh made: %d triangles", static_cast<int32_t>(storage.result().triangles.size()), 0, clock.lap());
        break;
    }
  });
  if (!streamEnded) raiseError("scan: the stream did not end");
  if (!volumeBuilt) raiseError("scan: no volume was built");
  if (!meshMade) raiseError("scan: no mesh was made (the volume holds no surface above the threshold)");
  saveModel(meshRoot(storage.result()), o.out, o.units);
  printStage(out, "saved", 0, 0, clock.lap());
  out << "mesh written to " << o.out << "\n";
  return 0;
}

CommandRun defineScan(CLI::App& command) {
  auto o = std::make_shared<ScanOptions>();
  addCubeSizeOption(command, o->settings.cubeSize);
  addMeshThresholdOption(command, o->settings.mesher.threshold);
  command
      .add_option_function<std::string>(
          "--surface",
          [o](const std::string& method) {
            o->settings.surface = method == "edges"      ? SurfaceMethod::Edges
                                  : method == "evidence" ? SurfaceMethod::Evidence
                                  : method == "fusion"   ? SurfaceMethod::Fusion
                                                         : SurfaceMethod::EdgesWithCarving;
          },
          "the volume's edges alone (default), bounded by the hull carved where the page's grey is seen, or by the "
          "hull carved where the page's pattern is seen, or one surface fused from that hull and the edges")
      ->check(CLI::IsMember({"edges", "carve", "evidence", "fusion"}).description(""))
      ->type_name("edges|carve|evidence|fusion");
  addCellMillimetresOption(command, o->units);
  addBoardOption(command, o->settings.board);
  command.add_option("STREAM", o->stream, "a saved frame stream")->required();
  command.add_option("OUT", o->out, "the mesh file to write")
      ->required()
      ->check(CLI::Validator(
          [](const std::string& path) -> std::string {
            if (isModelPath(path)) return {};
            return "'" + path + "' is no mesh file: OUT ends in " + savableSuffixes();
          },
          ""));
  return [o](std::ostream& out, std::ostream& err) { return runScan(*o, out, err); };
}

const ToolCommandRegistrar kScan{
    {"scan", kUsage,
     "the whole scan of a saved frame stream to a textured mesh (.obj, .x, .3ds, .ns, .glb, .ply, .stl; needs an X "
     "display: run under xvfb-run)",
     defineScan}};

}  // namespace

}  // namespace quorel
