// quorel-tool volume [--cube SIZE] [--board COLSxROWS] STREAM OUT.ns: replays a saved frame
// stream through the frame store (detection of frames without a pose, angle
// bins, the GPU back-projection) and writes the volume as a frame stream of
// 256 slices of 16-bit samples (32768 + 16 v). Opens its own hidden GL
// window, so it needs an X display (Xvfb on a machine without one).

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "quorel/atomic_file.h"
#include "quorel_tool/command.h"
#include "quorel_tool/tool_numbers.h"
#include "tools/store_session/store_session.h"

namespace quorel {

namespace {

constexpr const char* kUsage = "usage: quorel-tool volume [--cube SIZE] [--board COLSxROWS] STREAM OUT.ns\n";
int runVolume(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ScanSettings settings;
  float& cubeSize = settings.cubeSize;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cube" && i + 1 < args.size() && parsePositive(args[i + 1], cubeSize)) {
      ++i;
    } else if (parseBoardOption(args, i, settings.board)) {
    } else if (!args[i].starts_with("-")) {
      paths.push_back(args[i]);
    } else {
      err << kUsage;
      return 2;
    }
  }
  if (paths.size() != 2) {
    err << kUsage;
    return 2;
  }
  checkSaveTarget(paths[1]);    // minutes before the save, not after
  std::ostream quiet(nullptr);  // the store's trace lines
  const auto start = std::chrono::steady_clock::now();
  StoreSession session(settings, quiet);
  session.run(paths[0], ScanStage::Volume, err);
  ImageStorage& storage = session.storage();
  storage.writeVolume(paths[1]);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char line[160];
  std::snprintf(line, sizeof line, "%d frames in %d angle bins; volume written to ", storage.storedFrames(),
                storage.intake().bins().usedBins());
  out << line << paths[1];
  std::snprintf(line, sizeof line, " in %.2f s\n", seconds);
  out << line;
  return 0;
}

const ToolCommandRegistrar kVolume{
    {"volume", "volume [--cube SIZE] [--board COLSxROWS] STREAM OUT.ns",
     "build the back-projection volume of a saved frame stream (needs an X display: run under xvfb-run)",
     runVolume}};

}  // namespace

}  // namespace quorel
