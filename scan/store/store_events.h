#pragma once
// What the frame store asks of the application above it. The store lives
// below the application (it must not include it), so the application hands
// it an implementation of this interface.

#include "quorel/tree.h"

namespace quorel {

class StoreEvents {
 public:
  virtual ~StoreEvents() = default;
  // Handle `event` on a later turn of the event loop ("EVENT_BP" after a
  // stream ends, "EVENT_MM" after a build).
  virtual void queueEvent(const pnt& event) = 0;
  // Handle `event` now ("EVENT_DISPLAY": redraw the window while a build runs).
  virtual void dispatchEvent(const pnt& event) = 0;
  // A frame was read: the frame slider should show `index` (the number of
  // frames stored before it).
  virtual void showFrameIndex(int32_t index) = 0;
};

}  // namespace quorel
