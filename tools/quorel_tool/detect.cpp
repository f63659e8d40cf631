// quorel-tool detect [--board COLSxROWS] STREAM: the detection step over
// every frame of a saved frame stream, one line per frame and a summary.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <ostream>

#include "quorel_tool/command.h"
#include "quorel_tool/tool_options.h"
#include "tools/detect_stream/detect_stream.h"

namespace quorel {

namespace {

struct DetectOptions {
  BoardSize board;
  std::string path;
};

int runDetect(const DetectOptions& o, std::ostream& out, std::ostream& err) {
  const std::string& path = o.path;
  const BoardSize& board = o.board;
  BIOfs in(path, false);
  // Each frame's line is written as soon as detectStream hands the frame over, so the frame lines
  // come before the summary and the warnings.
  const StreamSummary summary = detectStream(in, path, board, [&out](const FrameDetection& f) {
    char line[256];
    if (f.accepted) {
      const CameraPose& pose = f.detection.pose;
      // Each line goes through a 256-byte buffer, and snprintf cuts anything longer.
      std::snprintf(line, sizeof line,
                    "%5d accepted angle %7.3f alpha %8.5f beta %8.5f gamma %8.5f scale %+.0f %+.0f "
                    "translate %8.4f %8.4f %8.4f lens %.4f res %.5f %8.2f ms",
                    f.index, pose.angle, pose.alpha, pose.beta, pose.gamma, pose.scaleX, pose.scaleY, pose.translateX,
                    pose.translateY, pose.translateZ, pose.centerFact, f.detection.res, f.milliseconds);
      out << line;
      // Truth figures are added to the same line only for frames whose truth comparison succeeded.
      if (f.truthError) {
        std::snprintf(line, sizeof line, " corners %d rms %.3f px max %.3f px azimuth error %.3f deg",
                      f.truthError->corners, f.truthError->rmsPixels, f.truthError->maxPixels,
                      f.truthError->azimuthDegrees);
        out << line;
      }
      out << "\n";
      return;
    }
    // A failure, when there is one, goes in parentheses; the temporary string lives until the end
    // of the full expression, so its c_str stays valid inside snprintf.
    std::snprintf(line, sizeof line, "%5d rejected %s%8.2f ms\n", f.index,
                  f.failure.empty() ? "" : ("(" + f.failure + ") ").c_str(), f.milliseconds);
    out << line;
  });
  char line[256];
  // With zero frames the rate prints 0.0% and nothing is divided; e.g. 45 accepted out of 60
  // prints 75.0%.
  std::snprintf(line, sizeof line, "frames %d accepted %d (%.1f%%) mean %.2f ms p95 %.2f ms\n", summary.frames,
                summary.accepted, summary.frames == 0 ? 0.0 : 100.0 * summary.accepted / summary.frames,
                summary.meanMilliseconds, summary.p95Milliseconds);
  out << line;
  if (summary.measured > 0) {
    std::snprintf(line, sizeof line,
                  "truth over %d frames: corner rms mean %.3f px max %.3f px, worst corner %.3f px; "
                  "azimuth error mean %.3f deg max %.3f deg\n",
                  summary.measured, summary.meanRmsPixels, summary.maxRmsPixels, summary.maxPixels,
                  summary.meanAzimuthDegrees, summary.maxAzimuthDegrees);
    out << line;
  }
  // Warnings go to the error stream after the summary, so standard output holds only frame lines
  // and the summary.
  for (const std::string& warning : summary.warnings) err << warning << "\n";
  // A stream without a frame is no success, whatever it held instead.
  if (summary.frames == 0) {
    err << "quorel-tool detect: " << path << ": no frame was read\n";
    return 1;
  }
  return 0;
}

CommandRun defineDetect(CLI::App& command) {
  auto o = std::make_shared<DetectOptions>();
  // The shared_ptr keeps the options that --board and STREAM are bound to alive for as long as the
  // returned run.
  addBoardOption(command, o->board);
  command.add_option("STREAM", o->path, "a saved frame stream")->required();
  return [o](std::ostream& out, std::ostream& err) { return runDetect(*o, out, err); };
}

// The board's rule stands in the usage: every mistake in the command line shows it.
const std::string kDetectUsage = std::string("detect [--board COLSxROWS] STREAM; --board ") + kBoardSizeRule;

// kDetectUsage is defined earlier in this same file, so it is initialised before this registrar
// copies its c_str, which stays valid for the whole program.
const ToolCommandRegistrar kDetect{
    {"detect", kDetectUsage.c_str(), "run the checkerboard detection over a saved frame stream", defineDetect}};

}  // namespace

}  // namespace quorel
