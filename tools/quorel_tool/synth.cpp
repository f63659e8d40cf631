// quorel-tool synth: renders a synthetic scan (the printed page turned
// through a full circle in front of a camera, an object on it) to a saved
// frame stream or a .y4m video with its ground truth.

#include <chrono>
#include <cstdio>
#include <ostream>

#include "quorel/atomic_file.h"
#include "quorel_tool/command.h"
#include "tools/synth/scan_files.h"
#include "tools/synth/synth_options.h"

namespace quorel {

namespace {

int runSynth(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] == "-h" || args[0] == "-help") {
    (args.empty() ? err : out) << synth::kSynthOptionHelp;
    return args.empty() ? 2 : 0;
  }
  synth::SynthOptions options;
  try {
    options = synth::parseSynthOptions(args);
  } catch (const char* message) {
    err << "quorel-tool synth: " << message << "\n" << synth::kSynthOptionHelp;
    return 2;
  }
  // The truth is saved after every frame is rendered.
  if (options.video) checkSaveTarget(options.truth);
  const auto start = std::chrono::steady_clock::now();
  if (options.video)
    synth::writeVideo(options.job, options.output, options.truth);
  else
    synth::writeFrameStream(options.job, options.format, options.output);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char line[128];
  std::snprintf(line, sizeof line, ": %d frames of %d x %d in %.2f s\n", options.job.scan.frames,
                options.job.scan.width, options.job.scan.height, seconds);
  out << "wrote " << options.output << (options.video ? " and " + options.truth : "") << line;
  return 0;
}

const ToolCommandRegistrar kSynth{{"synth", "synth [options] OUT.ns|OUT.y4m",
                                   "render a synthetic scan of the page with an object (-h lists the options)",
                                   runSynth}};

}  // namespace

}  // namespace quorel
