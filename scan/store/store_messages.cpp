#include "scan/store/store_messages.h"

namespace quorel {

void makeNameSpace(pnt& tree) { tree = pnt(varitype(cNameSpace{})); }

pnt newEvent(int32_t eventType, const char* name) {
  pnt event = newMessage(eventType);
  event.addString("eventName", name);
  return event;
}

int32_t eventTypeOf(const pnt& message) { return message.childAs<int32_t>("eventType"); }

}  // namespace quorel
