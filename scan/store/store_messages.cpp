/*
 * Builds the named event maps that the scan queues, and reads the event type back from a message.
 */
#include "scan/store/store_messages.h"

namespace quorel {

pnt newEvent(int32_t eventType, const char* name) {
  pnt event = makeMessage(eventType);
  event.addString("eventName", name);
  return event;
}

int32_t eventTypeOf(const pnt& message) { return message.childAs<int32_t>("eventType"); }

}  // namespace quorel
