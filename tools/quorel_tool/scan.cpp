// quorel-tool scan [--cube-size S] [--mesh-thresh T] [--surface edges|carve|evidence]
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

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "mesh/io/model_format.h"
#include "mesh/io/model_saving.h"
#include "mesh/io/model_units.h"
#include "quorel/atomic_file.h"
#include "quorel/error.h"
#include "quorel_tool/command.h"
#include "quorel_tool/tool_numbers.h"
#include "tools/store_session/store_session.h"

namespace quorel {

namespace {

constexpr const char* kUsage =
    "usage: quorel-tool scan [--cube-size S] [--mesh-thresh T] [--surface edges|carve|evidence] [--cell-mm MM] "
    "[--board COLSxROWS] STREAM OUT\n";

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

int32_t triangleCount(const pnt& result) {
  return result.child("meshes").item(0).child("verti").rCa().ny;
}

int runScan(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ScanSettings settings;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    float value = 0;
    if ((args[i] == "--cube-size" || args[i] == "--mesh-thresh") && i + 1 < args.size() &&
        parsePositive(args[i + 1], value)) {
      (args[i] == "--cube-size" ? settings.cubeSize : settings.mesher.threshold.emplace()) = value;
      ++i;
    } else if (args[i] == "--surface" && i + 1 < args.size() && (args[i + 1] == "edges" || args[i + 1] == "carve" || args[i + 1] == "evidence")) {
      settings.surface = args[i + 1] == "edges"      ? SurfaceMethod::Edges
                         : args[i + 1] == "evidence" ? SurfaceMethod::Evidence
                                                     : SurfaceMethod::EdgesWithCarving;
      ++i;
    } else if (args[i] == "--cell-mm" && i + 1 < args.size()) {
      setCellMillimetres(parseCellMillimetres(args[++i]));
    } else if (parseBoardOption(args, i, settings.board)) {
    } else if (!args[i].starts_with("-")) {
      paths.push_back(args[i]);
    } else {
      err << kUsage;
      return 2;
    }
  }
  if (paths.size() != 2 || !isModelPath(paths[1])) {
    err << kUsage << "OUT ends in " << savableSuffixes() << "\n";
    return 2;
  }
  checkSaveTarget(paths[1]);    // minutes before the save, not after
  std::ostream quiet(nullptr);  // the store's trace lines
  StageClock clock;
  StoreSession session(settings, quiet);
  ImageStorage& storage = session.storage();
  printStage(out, "GL window ready", 0, 0, clock.lap());

  bool streamEnded = false, volumeBuilt = false, meshMade = false;
  session.run(paths[0], ScanStage::Mesh, err, [&](ScanStage stage, bool done) {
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
        if (done) printStage(out, "mesh made: %d triangles", triangleCount(storage.result()), 0, clock.lap());
        break;
    }
  });
  if (!streamEnded) raiseError("scan: the stream did not end");
  if (!volumeBuilt) raiseError("scan: no volume was built");
  if (!meshMade) raiseError("scan: no mesh was made (the volume holds no surface above the threshold)");
  saveModel(storage.result(), paths[1]);
  printStage(out, "saved", 0, 0, clock.lap());
  out << "mesh written to " << paths[1] << "\n";
  return 0;
}

const ToolCommandRegistrar kScan{
    {"scan", "scan [--cube-size S] [--mesh-thresh T] [--surface edges|carve|evidence] [--cell-mm MM] [--board COLSxROWS] STREAM OUT",
     "the whole scan of a saved frame stream to a textured mesh (.obj, .x, .3ds, .ns, .glb, .ply, .stl; needs an X "
     "display: run under xvfb-run)",
     runScan}};

}  // namespace

}  // namespace quorel
