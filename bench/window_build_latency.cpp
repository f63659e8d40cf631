// What a user feels of the window during a volume build: the time from a
// key press (F1) to the frame that answers it, and the frames per second.
// The window reads a saved frame stream (quorel -in) in its own main loop;
// presses fall at random times 100 to 300 ms apart, independent of the loop,
// and each is handed to the window at the first turn of the loop after its
// time, as GLUT would deliver it. A press counts for the build when its
// time lies between the start of the first idle call that handles
// EVENT_BP and the end of the last that handles EVENT_BP or EVENT_BP_STEP.
// --one-call builds the volume in one call, as the window did before; its
// 25 progress frames are drawn inside the call, past the display callback,
// and are not counted.
// Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/window_build_latency build/sample/scan.ns
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/window_build_latency --one-call build/sample/scan.ns

#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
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

bool buildEvent(const std::deque<pnt>& queue) {
  if (queue.empty()) return false;
  const int32_t type = queue.front().child("eventType").rInt();
  return type == EVENT_BP || type == EVENT_BP_STEP;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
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
  Clock::time_point buildStart{}, buildEnd{};
  double longestCall = 0, longestAt = 0;  // the longest idle call of the build, and when it began
  bool built = false;
  // The presses that fell since the last turn reach the window now.
  const auto deliverPresses = [&] {
    for (; Clock::now() >= nextPress; nextPress += std::chrono::milliseconds(gap(random))) {
      presses.push_back({nextPress, {}});
      waiting.push_back(presses.size() - 1);
      window.dispatchEvent(specialKeyNode(GLUT_KEY_F1, 0, 0, 0));
    }
  };
  while (!window.quitRequested() && !built) {
    deliverPresses();
    const std::size_t framesBefore = frameEnds.size();
    glutMainLoopEvent();
    if (frameEnds.size() > framesBefore && !waiting.empty()) {
      for (const std::size_t i : waiting) presses[i].shown = frameEnds[framesBefore];
      waiting.clear();
    }
    const bool building = buildEvent(window.events().queue) && window.events().displayed;
    const Clock::time_point callStart = Clock::now();
    window.idleCallback();
    if (building) {
      if (buildStart == Clock::time_point{}) buildStart = callStart;
      const double call = seconds(Clock::now() - callStart);
      if (call > longestCall) {
        longestCall = call;
        longestAt = seconds(callStart - buildStart);
      }
      buildEnd = Clock::now();
      built = !buildEvent(window.events().queue);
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

  std::vector<double> latencies;
  for (const Press& p : presses)
    if (p.at >= buildStart && p.at <= buildEnd && p.shown != Clock::time_point{})
      latencies.push_back(seconds(p.shown - p.at));
  const auto frames = std::count_if(frameEnds.begin(), frameEnds.end(),
                                    [&](Clock::time_point t) { return t >= buildStart && t <= buildEnd; });
  const double buildSeconds = seconds(buildEnd - buildStart);
  std::printf("%s build: %.1f s, %zu key presses during it\n", oneCall ? "one-call" : "stepped", buildSeconds,
              latencies.size());
  std::printf("key press to its frame: median %.3f s, worst %.3f s\n", percentile(latencies, 0.5),
              latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()));
  std::printf("longest idle call: %.3f s, %.1f s into the build\n", longestCall, longestAt);
  std::printf("frames during the build: %ld, %.2f per second\n", static_cast<long>(frames),
              buildSeconds > 0 ? static_cast<double>(frames) / buildSeconds : 0.0);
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
