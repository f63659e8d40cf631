#pragma once
// The processing chain. An element receives messages (handles to maps whose
// tInt "eventType" says what they are) and may pass them to `next`.
// Steps dispatch the three stream messages to init / process / flush.

#include <cstdint>
#include <string>

#include "quorel/tree.h"

namespace quorel {

enum StepMessage : int32_t {
  InitMessage = 0x1001,  // stream header: "dataX", "dataY", the step's parameters
  EndMessage = 0x1004,   // end of the stream
  DataMessage = 0x1005,  // one data item under "data"
};

// A new map {"eventType" kind}: the start of every step message.
pnt makeMessage(int32_t kind);
// The tInt "eventType" of a message; "[eventType] not found" when absent,
// the type error naming the key when it is not a tInt.
int32_t eventTypeOf(const pnt& message);

class cChain {
 public:
  virtual ~cChain() = default;
  virtual void onEvent(const pnt& message);
  // Links `element` after this one (not owned); returns this.
  virtual cChain* setNext(cChain* element);
  virtual const char* className() const { return "cChain"; }

  std::string typeIn;   // kind of data taken, e.g. "CPU::ANY"
  std::string typeOut;  // kind of data given, e.g. "CPU::u_1x16"
  cChain* next = nullptr;

 protected:
  void forward(const pnt& message) const;
};

class StepBase : public cChain {
 public:
  // InitMessage: elapsed := 0, then init; DataMessage: process; EndMessage:
  // flush; anything else goes to next (when set). A message without
  // "eventType" raises "[eventType] not found"; a non-tInt one the type error
  // naming the key.
  void onEvent(const pnt& message) override;
  const char* className() const override { return "StepBase"; }

  virtual void init(const pnt& message);
  virtual void process(const pnt& message);
  // Prints the timing line, then forwards the message.
  virtual void flush(const pnt& message);

  std::string label;    // name in the timing line; className() when empty
  int64_t elapsed = 0;  // microseconds of work in the current stream

 protected:
  // label (or className) right-aligned in 10, " time = ", seconds
  // right-aligned in 10, " sec \n"; written to diag().
  void printTiming() const;
};

class CPUBase : public StepBase {
 public:
  const char* className() const override { return "CPUBase"; }
};

}  // namespace quorel
