// quorel-tool volume [--cube-size S] [--board COLSxROWS] STREAM OUT.ns: replays a saved frame
// stream through the frame store (detection of frames without a pose, angle
// bins, the GPU back-projection) and writes the volume as a frame stream of
// 256 slices of 16-bit samples (32768 + 16 v). Opens its own hidden GL
// window, so it needs an X display (Xvfb on a machine without one).

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "quorel/atomic_file.h"
#include "quorel_tool/command.h"
#include "quorel_tool/tool_options.h"
#include "tools/store_session/store_session.h"

namespace quorel {

namespace {

struct VolumeOptions {
  ScanSettings settings;
  std::string stream, out;
};

int runVolume(const VolumeOptions& o, std::ostream& out, std::ostream& err) {
  const ScanSettings& settings = o.settings;
  checkSaveTarget(o.out);       // minutes before the save, not after
  std::ostream quiet(nullptr);  // the store's trace lines
  const auto start = std::chrono::steady_clock::now();
  StoreSession session(settings, quiet);
  session.run(o.stream, ScanStage::Volume, err);
  ImageStorage& storage = session.storage();
  storage.writeVolume(o.out);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char line[160];
  std::snprintf(line, sizeof line, "%d frames in %d angle bins; volume written to ", storage.storedFrames(),
                storage.intake().bins().usedBins());
  out << line << o.out;
  std::snprintf(line, sizeof line, " in %.2f s\n", seconds);
  out << line;
  return 0;
}

CommandRun defineVolume(CLI::App& command) {
  auto o = std::make_shared<VolumeOptions>();
  addCubeSizeOption(command, o->settings.cubeSize);
  addBoardOption(command, o->settings.board);
  command.add_option("STREAM", o->stream, "a saved frame stream")->required();
  command.add_option("OUT", o->out, "the volume to write (.ns)")->required();
  return [o](std::ostream& out, std::ostream& err) { return runVolume(*o, out, err); };
}

const ToolCommandRegistrar kVolume{
    {"volume", "volume [--cube-size S] [--board COLSxROWS] STREAM OUT.ns",
     "build the back-projection volume of a saved frame stream (needs an X display: run under xvfb-run)",
     defineVolume}};

}  // namespace

}  // namespace quorel
