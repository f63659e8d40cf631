// What a user feels of the window during a volume build and the mesh pass
// after it: the time from a key press (F1) to the frame that answers it,
// and the frames per second. The window reads a saved frame stream (quorel
// -in) in its own main loop; presses fall at random times 100 to 300 ms
// apart, independent of the loop, and each is handed to the window at the
// first turn of the loop after its time, as GLUT would deliver it. A press
// counts for the build when its time lies between the start of the first
// idle call that handles EVENT_BP and the end of the last that handles
// EVENT_BP or EVENT_BP_STEP; for the mesh pass likewise with EVENT_MM and
// EVENT_MM_STEP. --one-call builds the volume and makes the mesh in one
// call each, as the window did before; the build's 25 progress frames are
// drawn inside the call, past the display callback, and are not counted.
// Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/window_build_latency build/sample/scan.ns
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/window_build_latency --one-call build/sample/scan.ns

#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/builtin_config.h"
#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/window/app_window.h"
#include "app/window/glut_callbacks.h"
#include "quorel/handles.h"
#include "quorel/settings.h"

namespace quorel {

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Press {
  Clock::time_point at;      // when the user pressed
  Clock::time_point shown;   // end of the first frame drawn after it was handed on
};

AppWindow* theWindow = nullptr;
std::vector<Clock::time_point> frameEnds;

// The window's display callback, timed.
void timedDisplay() {
  theWindow->dispatchEvent(makeEvent(EVENT_DISPLAY));
  frameEnds.push_back(Clock::now());
}

// The two long jobs of a scan, and the events that run them.
enum Job { kBuild, kMesh, kJobs };
constexpr const char* kJobNames[kJobs] = {"build", "mesh pass"};

std::optional<Job> jobOf(const std::deque<pnt>& queue) {
  if (queue.empty()) return std::nullopt;
  const int32_t type = queue.front().child("eventType").rInt();
  if (type == EVENT_BP || type == EVENT_BP_STEP) return kBuild;
  if (type == EVENT_MM || type == EVENT_MM_STEP) return kMesh;
  return std::nullopt;
}

// The idle calls that ran a job: from the start of the first to the end of
// the last, and the longest of them.
struct JobSpan {
  Clock::time_point start{}, end{};
  double longestCall = 0, longestAt = 0;  // seconds, and when it began after the start
  bool over = false;                      // its last call ran

  void add(Clock::time_point callStart, Clock::time_point callEnd) {
    if (start == Clock::time_point{}) start = callStart;
    const double call = seconds(callEnd - callStart);
    if (call > longestCall) {
      longestCall = call;
      longestAt = seconds(callStart - start);
    }
    end = callEnd;
  }
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

// What the presses and frames within `span` felt like.
void report(const char* name, const JobSpan& span, const std::vector<Press>& presses, bool oneCall) {
  std::vector<double> latencies;
  for (const Press& p : presses)
    if (p.at >= span.start && p.at <= span.end && p.shown != Clock::time_point{})
      latencies.push_back(seconds(p.shown - p.at));
  const auto frames = std::count_if(frameEnds.begin(), frameEnds.end(),
                                    [&](Clock::time_point t) { return t >= span.start && t <= span.end; });
  const double spanSeconds = seconds(span.end - span.start);
  std::printf("%s %s: %.1f s, %zu key presses during it\n", oneCall ? "one-call" : "stepped", name, spanSeconds,
              latencies.size());
  std::printf("  key press to its frame: median %.3f s, worst %.3f s\n", percentile(latencies, 0.5),
              latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()));
  std::printf("  longest idle call: %.3f s, %.1f s into the %s\n", span.longestCall, span.longestAt, name);
  std::printf("  frames during the %s: %ld, %.2f per second\n", name, static_cast<long>(frames),
              spanSeconds > 0 ? static_cast<double>(frames) / spanSeconds : 0.0);
}

// The handle registry, published while it lives (longer than the window).
struct Registry {
  Registry() { set_handles(&table); }
  ~Registry() { set_handles(nullptr); }
  HandleTable table;
};

int run(const std::string& stream, bool oneCall) {
  const Registry registry;
  getRoot() = builtinConfig();
  appSettings().inputPath = stream;
  std::ostream quiet(nullptr);
  AppWindow window(quiet);
  theWindow = &window;
  window.setUp();
  if (oneCall) const_cast<ScanSession*>(window.session())->buildInSteps(std::nullopt);
  glutDisplayFunc(timedDisplay);

  std::mt19937 random(7);
  std::uniform_int_distribution<int> gap(100, 300);
  std::vector<Press> presses;
  Clock::time_point nextPress = Clock::now() + std::chrono::milliseconds(gap(random));
  std::vector<std::size_t> waiting;  // presses handed on, not yet drawn
  JobSpan spans[kJobs];
  // The presses that fell since the last turn reach the window now.
  const auto deliverPresses = [&] {
    for (; Clock::now() >= nextPress; nextPress += std::chrono::milliseconds(gap(random))) {
      presses.push_back({nextPress, {}});
      waiting.push_back(presses.size() - 1);
      window.dispatchEvent(specialKeyNode(GLUT_KEY_F1, 0, 0, 0));
    }
  };
  while (!window.quitRequested() && !spans[kMesh].over) {
    deliverPresses();
    const std::size_t framesBefore = frameEnds.size();
    glutMainLoopEvent();
    if (frameEnds.size() > framesBefore && !waiting.empty()) {
      for (const std::size_t i : waiting) presses[i].shown = frameEnds[framesBefore];
      waiting.clear();
    }
    const std::optional<Job> job = window.events().displayed ? jobOf(window.events().queue) : std::nullopt;
    const Clock::time_point callStart = Clock::now();
    window.idleCallback();
    if (job) {
      spans[*job].add(callStart, Clock::now());
      spans[*job].over = jobOf(window.events().queue) != job;
    }
  }
  // The frame that answers the presses of the last call.
  deliverPresses();
  for (int i = 0; i < 10 && !waiting.empty(); ++i) {
    const std::size_t framesBefore = frameEnds.size();
    glutMainLoopEvent();
    if (frameEnds.size() > framesBefore) {
      for (const std::size_t p : waiting) presses[p].shown = frameEnds[framesBefore];
      waiting.clear();
    }
  }

  for (const Job job : {kBuild, kMesh}) report(kJobNames[job], spans[job], presses, oneCall);
  theWindow = nullptr;
  return 0;
}

}  // namespace

}  // namespace quorel

int main(int argc, char** argv) {
  bool oneCall = false;
  std::string stream;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--one-call") == 0)
      oneCall = true;
    else
      stream = argv[i];
  }
  if (stream.empty()) {
    std::cerr << "usage: window_build_latency [--one-call] STREAM\n";
    return 2;
  }
  try {
    return quorel::run(stream, oneCall);
  } catch (const char* message) {
    std::cerr << message << "\n";
    return 1;
  }
}
