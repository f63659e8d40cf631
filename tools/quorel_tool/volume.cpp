// quorel-tool volume [--cube SIZE] STREAM OUT.ns: replays a saved frame
// stream through the frame store (detection of frames without a pose, angle
// bins, the GPU back-projection) and writes the volume as a frame stream of
// 256 slices of 16-bit samples (32768 + 16 v). Opens its own hidden GL
// window, so it needs an X display (Xvfb on a machine without one).

#include <GL/freeglut.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "quorel/diag.h"
#include "quorel/glut_window.h"
#include "quorel/gpu_util.h"
#include "quorel/handles.h"
#include "quorel/settings.h"
#include "quorel_tool/command.h"
#include "scan/store/image_storage.h"
#include "scan/store/store_messages.h"

namespace {

constexpr const char* kUsage = "usage: quorel-tool volume [--cube SIZE] STREAM OUT.ns\n";
constexpr float kDefaultCubeSize = 6.5f;  // the configuration's default, board cells

// Events are run one after the other once the stream is read: the build,
// then nothing (the mesh is not this tool's).
class ToolEvents : public StoreEvents {
 public:
  void queueEvent(const pnt& event) override { queued.push_back(event); }
  void dispatchEvent(const pnt&) override {}
  void showFrameIndex(int32_t) override {}
  std::deque<pnt> queued;
};

// The configuration the store reads: the cube edge.
pnt cubeConfiguration(float cubeSize) {
  pnt root;
  makeNameSpace(root);
  const pnt& image = root.addNameSpace("image", cNameSpace{});
  const pnt& size = image.addNameSpace("cube_size", cNameSpace{});
  size.addFloat("value", cubeSize);
  return root;
}

bool parseSize(const std::string& text, float& size) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, size);
  return error == std::errc() && stop == end && std::isfinite(size) && size > 0;
}

int runVolume(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  float cubeSize = kDefaultCubeSize;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cube" && i + 1 < args.size() && parseSize(args[i + 1], cubeSize)) {
      ++i;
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
  HandleTable handles;
  set_handles(&handles);
  getRoot() = cubeConfiguration(cubeSize);
  std::ostream quiet(nullptr);  // the store's trace lines
  DiagRedirect silence(quiet);
  struct Release {
    ~Release() {
      releaseGPU();
      getRoot() = pnt();
      set_handles(nullptr);
    }
  } release;
  initGPU(std::make_unique<GlutWindow>());
  glutHideWindow();

  const auto start = std::chrono::steady_clock::now();
  ToolEvents events;
  ImageStorage storage(events);
  storage.startSource(paths[0]);
  while (storage.pumpSource(false)) {
  }
  while (!events.queued.empty()) {
    const pnt event = events.queued.front();
    events.queued.pop_front();
    if (eventTypeOf(event) == kEventBuild) storage.buildVolume();
  }
  storage.writeVolume(paths[1]);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char line[160];
  std::snprintf(line, sizeof line, "%d frames in %d angle bins; volume written to ", storage.frameCount,
                storage.bins.usedBins());
  out << line << paths[1];
  std::snprintf(line, sizeof line, " in %.2f s\n", seconds);
  out << line;
  return 0;
}

const ToolCommandRegistrar kVolume{
    {"volume", "volume [--cube SIZE] STREAM OUT.ns",
     "build the back-projection volume of a saved frame stream (needs an X display: run under xvfb-run)",
     runVolume}};

}  // namespace
