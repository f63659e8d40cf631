/*
 * Messages are namespace trees that carry an int "eventType". cChain elements pass them along a
 * singly linked chain. StepBase sends end, data and init messages to flush, process and init, and
 * forwards any other type to the next element.
 */
#include "quorel/chain.h"

#include <iomanip>
#include <sstream>

#include "quorel/diag.h"

namespace quorel {

pnt makeMessage(int32_t kind) {
  pnt message = pnt::make(tNameSpace);
  message.addInt("eventType", kind);
  return message;
}

int32_t eventTypeOf(const pnt& message) { return message.childAs<int32_t>("eventType"); }

void cChain::onEvent(const pnt&) {}

cChain* cChain::setNext(cChain* element) {
  // The call returns this element, not the new one, so a.setNext(b) returns a.
  next = element;
  return this;
}

void cChain::forward(const pnt& message) const {
  if (next != nullptr) next->onEvent(message);
}

void StepBase::onEvent(const pnt& message) {
  switch (message.childAs<int32_t>("eventType")) {
    case EndMessage: flush(message); break;
    case DataMessage: process(message); break;
    case InitMessage:
      elapsed = 0;
      init(message);
      break;
    default: forward(message); break;
  }
}

void StepBase::init(const pnt&) {}

void StepBase::process(const pnt&) {}

void StepBase::flush(const pnt& message) {
  // The default flush prints this step's timing and then forwards the end message, so later steps
  // flush too.
  printTiming();
  forward(message);
}

void StepBase::printTiming() const {
  std::ostringstream line;
  line << std::setw(10) << (label.empty() ? className() : label.c_str()) << " time = " << std::setw(10)
       << static_cast<float>(static_cast<double>(elapsed) / 1000000.0) << " sec \n";
  diag() << line.str() << std::flush;
}

}  // namespace quorel
