#pragma once
// The event flow of the window: input is dispatched at once, buttons, menu
// entries and job steps wait in a first-in-first-out queue that the idle
// callback drains one node per call, and only after the first frame was
// drawn. Everything runs on the one GLUT thread.
//
// A message thrown while a node is handled (a C string, or a
// std::exception's what()) is reported on `out` as "\n catch \n" followed
// by the message, and the flow goes on with the next event.

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>

#include "quorel/tree.h"

namespace quorel {

// What handles an event node (the application; the open file dialog).
class EventHandler {
 public:
  virtual ~EventHandler() = default;
  virtual void onEvent(const pnt& node) = 0;
};

class EventLoop {
 public:
  // `clock` gives the window system's elapsed time in milliseconds; `out`
  // receives the catch reports. Both must outlive the loop.
  EventLoop(EventHandler& handler, std::function<int32_t()> clock, std::ostream& out);

  // Adds "elapsed" (raises "[elapsed] already found" when the node carries
  // it), dumps the node with "event::" above debug level 5, and hands it to
  // the interceptor when one is set, else to the handler. Failures of the
  // handling are reported, never thrown.
  void dispatchEvent(const pnt& node);
  // Appends a shared reference to `node`; it is handled as it is then.
  void queueEvent(const pnt& node);
  // The GLUT idle function: sleeps 1 ms, then handleOldest().
  void idle();
  // Handles the oldest queued node (dumped with "eeeee" at a debug level
  // other than 0) unless the first frame is not drawn yet or the queue is
  // empty; answers whether it handled one. Failures are reported.
  bool handleOldest();

  // While set, dispatched nodes go to it instead of the handler (the open
  // file dialog). Queued nodes always go to the handler.
  void setInterceptor(EventHandler* interceptor) { interceptor_ = interceptor; }

  std::deque<pnt> queue;   // pending nodes, oldest first
  bool displayed = false;  // the first frame has been drawn
  // Told the message of every failure reported (the window's status line).
  std::function<void(const char* message)> failed;

 private:
  EventHandler& handler_;
  EventHandler* interceptor_ = nullptr;
  std::function<int32_t()> clock_;
  std::ostream& out_;
};

// Runs `step`; a C-string message or a std::exception it throws is written
// to `out` as "\n catch \n" and the message, and handed to `failed` when
// set. Answers whether it succeeded.
bool reportFailure(std::ostream& out, const std::function<void()>& step,
                   const std::function<void(const char* message)>& failed = {});

}  // namespace quorel
