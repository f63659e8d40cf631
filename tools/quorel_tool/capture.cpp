// quorel-tool capture [--frames N] OUT.ns: records the camera (or the source
// that QUOREL_CAPTURE_FORMAT / QUOREL_CAPTURE_DEVICE name, such as a video
// file or a lavfi source) as a frame stream of 640 x 480 YUYV frames, the way
// the frame store pulls it.

#include <signal.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "quorel/diag.h"
#include "quorel/handles.h"
#include "quorel_tool/command.h"
#include "scan/capture/capture_stream.h"

namespace quorel {

namespace {

volatile std::sig_atomic_t stopSignal = 0;
struct sigaction previousInt {};
struct sigaction previousTerm {};

void restorePreviousHandlers() {
  ::sigaction(SIGINT, &previousInt, nullptr);
  ::sigaction(SIGTERM, &previousTerm, nullptr);
}

// The first signal asks the recording to end; the handlers that were there
// before (which remove the temporary file and end the process) take the
// next one.
extern "C" void requestStop(int signal) {
  stopSignal = signal;
  restorePreviousHandlers();
}

// While it lives, SIGINT and SIGTERM end the recording cleanly instead of
// the process: the frames so far are kept.
class StopOnSignal {
 public:
  StopOnSignal() {
    stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = requestStop;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
  }
  ~StopOnSignal() { restorePreviousHandlers(); }
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

  static bool requested() { return stopSignal != 0; }
};

struct CaptureOptions {
  CaptureRequest request;
  std::string path;
};

int runCapture(const CaptureOptions& o, std::ostream& out) {
  const std::string& path = o.path;
  HandleTable handles;
  set_handles(&handles);
  struct Unpublish {
    ~Unpublish() { set_handles(nullptr); }
  } unpublish;
  DiagRedirect toOut(out);
  int32_t frames = 0;
  {
    const StopOnSignal stop;
    frames = captureToStream(path, o.request, &StopOnSignal::requested);
  }
  out << frames << " frames written to " << path << "\n";
  return 0;
}

CommandRun defineCapture(CLI::App& command) {
  auto o = std::make_shared<CaptureOptions>();
  command.add_option("--frames", o->request.frames, "the frames to record; negative: until the source ends")
      ->capture_default_str();
  command.add_option("OUT", o->path, "the frame stream to write (.ns)")->required();
  return [o](std::ostream& out, std::ostream&) { return runCapture(*o, out); };
}

const ToolCommandRegistrar kCapture{
    {"capture", "capture [--frames N] OUT.ns",
     "record the camera as a frame stream of 640 x 480 YUYV frames (N, default 100; "
     "negative: until the source ends); SIGINT or SIGTERM ends the recording and keeps its frames",
     defineCapture}};

}  // namespace

}  // namespace quorel
