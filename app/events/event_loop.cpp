/*
 * Runs event nodes either at once through dispatchEvent, or later through queueEvent and the idle
 * callback. Both paths call the handler inside reportFailure, so a thrown C string or
 * std::exception is printed and passed to `failed` instead of leaving the loop.
 */
#include "app/events/event_loop.h"

#include <chrono>
#include <exception>
#include <ostream>
#include <thread>
#include <utility>

#include "quorel/diag.h"
#include "quorel/settings.h"

namespace quorel {

namespace {
// The idle callback yields the processor between polls.
constexpr std::chrono::milliseconds kIdleSleep{1};
constexpr int32_t kEventDumpLevel = 5;  // above it every dispatched event is dumped
}  // namespace

bool reportFailure(std::ostream& out, const std::function<void()>& step,
                   const std::function<void(const char* message)>& failed) {
  const auto report = [&out, &failed](const char* message) {
    const char* text = message != nullptr ? message : "";
    out << "\n catch \n" << text << std::flush;
    if (failed) failed(text);
  };
  try {
    step();
    return true;
  } catch (const char* message) {
    report(message);
  } catch (const std::exception& e) {
    report(e.what());
  }
  // Reached only after one of the two catches; any other exception type passes on to the caller.
  return false;
}

EventLoop::EventLoop(EventHandler& handler, std::function<int32_t()> clock, std::ostream& out)
    : handler_(handler), clock_(std::move(clock)), out_(out) {}

void EventLoop::dispatchEvent(const pnt& node) {
  reportFailure(out_, [&] {
    // This runs inside the guarded step, so a node that already has "elapsed" is reported and
    // never reaches a handler.
    node.addInt("elapsed", clock_());
    if (getDebugLevel() > kEventDumpLevel) {
      node.dump("event::");
      diag() << "\n";
    }
    (interceptor_ != nullptr ? *interceptor_ : handler_).onEvent(node);
  }, failed);
}

void EventLoop::queueEvent(const pnt& node) { queue.push_back(node); }

void EventLoop::idle() {
  std::this_thread::sleep_for(kIdleSleep);
  handleOldest();
}

bool EventLoop::handleOldest() {
  if (!displayed || queue.empty()) return false;
  // The handle is copied before pop_front, so the node stays alive while the handler runs.
  const pnt node = queue.front();
  if (getDebugLevel() != 0) node.dump("eeeee");
  queue.pop_front();
  reportFailure(out_, [&] { handler_.onEvent(node); }, failed);
  return true;
}

}  // namespace quorel
