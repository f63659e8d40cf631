// quorel-tool synth: renders a synthetic scan (the printed page turned
// through a full circle in front of a camera, an object on it) to a saved
// frame stream or a .y4m video with its ground truth.

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>

#include "quorel/atomic_file.h"
#include "quorel_tool/command.h"
#include "quorel_tool/tool_options.h"
#include "tools/synth/scan_files.h"
#include "tools/synth/synth_options.h"

namespace quorel {

namespace {

int runSynth(const synth::SynthOptions& options, std::ostream& out) {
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

// The options are read by the synthetic scan's own parser (synth_options.h),
// which checks every value and the settings together.
CommandRun defineSynth(CLI::App& command) {
  auto words = std::make_shared<std::vector<std::string>>();
  for (const std::string& name : synth::synthOptionNames()) {
    command
        .add_option_function<std::string>("-" + name,
                                          [words, name](const std::string& value) {
                                            words->insert(words->end(), {name, value});
                                          })
        ->group("");  // the footer lists them with their defaults
  }
  command
      .add_option_function<std::string>(
          "OUT", [words](const std::string& path) { words->push_back(path); },
          "the frame stream (.ns) or video (.y4m) to write")
      ->required();
  command.footer(synth::kSynthOptionHelp);
  return [words](std::ostream& out, std::ostream&) {
    synth::SynthOptions options;
    try {
      options = synth::parseSynthOptions(*words);
    } catch (const char* message) {
      throw UsageError{message};
    }
    return runSynth(options, out);
  };
}

const ToolCommandRegistrar kSynth{{"synth", "synth [--frames N] [--size WxH] [--object KIND] [options] OUT.ns|OUT.y4m",
                                   "render a synthetic scan of the page with an object (--help lists the options)",
                                   defineSynth}};

}  // namespace

}  // namespace quorel
