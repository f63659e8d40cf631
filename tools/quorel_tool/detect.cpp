// quorel-tool detect [--board COLSxROWS] STREAM: the detection step over
// every frame of a saved frame stream, one line per frame and a summary.

#include <cstdio>
#include <ostream>

#include "quorel_tool/command.h"
#include "quorel_tool/tool_numbers.h"
#include "tools/detect_stream/detect_stream.h"

namespace quorel {

namespace {

int runDetect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  BoardSize board;
  std::vector<std::string> paths;
  bool unknownOption = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (parseBoardOption(args, i, board)) continue;
    if (args[i].starts_with("-"))
      unknownOption = true;
    else
      paths.push_back(args[i]);
  }
  if (unknownOption || paths.size() != 1) {
    err << "usage: quorel-tool detect [--board COLSxROWS] STREAM\n" << "  --board " << kBoardSizeRule << "\n";
    return 2;
  }
  const std::string& path = paths[0];
  BIOfs in(path, false);
  const StreamSummary summary = detectStream(in, path, board, [&out](const FrameDetection& f) {
    char line[256];
    if (f.accepted) {
      const CameraPose& pose = f.detection.pose;
      std::snprintf(line, sizeof line,
                    "%5d accepted angle %7.3f alpha %8.5f beta %8.5f gamma %8.5f scale %+.0f %+.0f "
                    "translate %8.4f %8.4f %8.4f lens %.4f res %.5f %8.2f ms",
                    f.index, pose.angle, pose.alpha, pose.beta, pose.gamma, pose.scaleX, pose.scaleY, pose.translateX,
                    pose.translateY, pose.translateZ, pose.centerFact, f.detection.res, f.milliseconds);
      out << line;
      if (f.truthError) {
        std::snprintf(line, sizeof line, " corners %d rms %.3f px max %.3f px azimuth error %.3f deg",
                      f.truthError->corners, f.truthError->rmsPixels, f.truthError->maxPixels,
                      f.truthError->azimuthDegrees);
        out << line;
      }
      out << "\n";
      return;
    }
    std::snprintf(line, sizeof line, "%5d rejected %s%8.2f ms\n", f.index,
                  f.failure.empty() ? "" : ("(" + f.failure + ") ").c_str(), f.milliseconds);
    out << line;
  });
  char line[256];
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
  for (const std::string& warning : summary.warnings) err << warning << "\n";
  // A stream without a frame is no success, whatever it held instead.
  if (summary.frames == 0) {
    err << "quorel-tool detect: " << path << ": no frame was read\n";
    return 1;
  }
  return 0;
}

const ToolCommandRegistrar kDetect{
    {"detect", "detect [--board COLSxROWS] STREAM", "run the checkerboard detection over a saved frame stream",
     runDetect}};

}  // namespace

}  // namespace quorel
