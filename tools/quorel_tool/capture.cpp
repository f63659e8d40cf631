// quorel-tool capture [--frames N] OUT.ns: records the camera (or the source
// that QUOREL_CAPTURE_FORMAT / QUOREL_CAPTURE_DEVICE name, such as a video
// file or a lavfi source) as a frame stream of 640 x 480 YUYV frames, the way
// the frame store pulls it.

#include <signal.h>

#include <charconv>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "quorel/diag.h"
#include "quorel/handles.h"
#include "quorel_tool/command.h"
#include "scan/capture/capture_stream.h"

namespace quorel {

namespace {

constexpr const char* kUsage = "usage: quorel-tool capture [--frames N] OUT.ns\n";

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

bool parseCount(const std::string& text, int32_t& count) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, count);
  return error == std::errc() && stop == end;
}

int runCapture(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CaptureRequest request;
  std::string path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--frames" && i + 1 < args.size() && parseCount(args[i + 1], request.frames)) {
      ++i;
    } else if (path.empty() && !args[i].starts_with("-")) {
      path = args[i];
    } else {
      err << kUsage;
      return 2;
    }
  }
  if (path.empty()) {
    err << kUsage;
    return 2;
  }
  HandleTable handles;
  set_handles(&handles);
  struct Unpublish {
    ~Unpublish() { set_handles(nullptr); }
  } unpublish;
  DiagRedirect toOut(out);
  int32_t frames = 0;
  {
    const StopOnSignal stop;
    frames = captureToStream(path, request, &StopOnSignal::requested);
  }
  out << frames << " frames written to " << path << "\n";
  return 0;
}

const ToolCommandRegistrar kCapture{
    {"capture", "capture [--frames N] OUT.ns",
     "record the camera as a frame stream of 640 x 480 YUYV frames (N, default 100; "
     "negative: until the source ends); SIGINT or SIGTERM ends the recording and keeps its frames",
     runCapture}};

}  // namespace

}  // namespace quorel
