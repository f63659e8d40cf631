/*
 * Tests the step chain. A step takes a message map through onEvent, reads its integer "eventType",
 * and routes the init, data and end kinds to init, process and flush; any other code goes
 * unchanged to the next step. Recorder logs which operation ran, and Sink, placed last, keeps
 * whatever reaches it. makeMessage builds a fresh map holding only the kind. CPUBase's default
 * flush prints a timing line to the diag stream and passes the message on.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "quorel/chain.h"
#include "quorel/diag.h"
#include "support/thrown.h"
#include "quorel/tree.h"

namespace quorel {

namespace {

// Records the operations that ran. Its flush forwards to StepBase::flush only when forwardOnFlush
// is set, which shows that an override forwards only if it asks to.
struct Recorder : CPUBase {
  std::vector<std::string> calls;
  // -1 means init never ran; otherwise this holds elapsed as it stood on entry to init.
  int64_t elapsedAtInit = -1;
  void init(const pnt&) override {
    elapsedAtInit = elapsed;
    calls.push_back("init");
  }
  void process(const pnt&) override { calls.push_back("process"); }
  void flush(const pnt& m) override {
    calls.push_back("flush");
    if (forwardOnFlush) StepBase::flush(m);
  }
  bool forwardOnFlush = false;
};

struct Sink : cChain {
  std::vector<pnt> seen;
  void onEvent(const pnt& m) override { seen.push_back(m); }
};

TEST(ChainDispatch, EventCodesReachTheirOperations) {
  struct Case {
    int32_t code;
    const char* call;  // nullptr: forwarded
  } cases[] = {{InitMessage, "init"}, {DataMessage, "process"}, {EndMessage, "flush"},
               {0x1003, nullptr},     {0x1002, nullptr},        {0, nullptr}};
  for (const auto& c : cases) {
    Recorder step;
    Sink sink;
    step.setNext(&sink);
    const pnt m = makeMessage(c.code);
    step.onEvent(m);
    if (c.call != nullptr) {
      EXPECT_EQ(step.calls, std::vector<std::string>{c.call}) << c.code;
      // A handled message stops at the step, because none of Recorder's operations forwards by
      // default.
      EXPECT_TRUE(sink.seen.empty()) << c.code;
    } else {
      EXPECT_TRUE(step.calls.empty()) << c.code;
      ASSERT_EQ(sink.seen.size(), 1u) << c.code;
      // The sink must get the very same holder, not a copy.
      EXPECT_TRUE(sink.seen[0].sameHolder(m));
    }
  }
}

TEST(MakeMessage, AFreshMapHoldingOnlyTheKind) {
  const pnt a = makeMessage(DataMessage);
  const pnt b = makeMessage(DataMessage);
  ASSERT_EQ(a.type(), tNameSpace);
  EXPECT_EQ(a.rNs().size(), 1u);
  EXPECT_EQ(a.rNs().findEntry("eventType")->type, tInt);
  // The kind is stored as a plain integer: 0x1005 for data here and 0x1004 for end below.
  EXPECT_EQ(a.child("eventType").rInt(), 0x1005);
  EXPECT_EQ(a.useCount(), 1);
  // Adding to b must not show in a, since each call builds its own map.
  b.addInt("dataX", 4);  // messages share nothing
  EXPECT_FALSE(a.has("dataX"));
  EXPECT_EQ(makeMessage(EndMessage).child("eventType").rInt(), 0x1004);
}

TEST(ChainDispatch, UnknownMessageWithoutSuccessorDoesNothing) {
  Recorder step;
  // With no next step, forwarding drops the message.
  step.onEvent(makeMessage(0x1003));
  EXPECT_TRUE(step.calls.empty());
}

TEST(ChainDispatch, HeaderResetsElapsedBeforeInit) {
  Recorder step;
  // The stale elapsed must be reset to 0 before init sees it.
  step.elapsed = 12345;
  step.onEvent(makeMessage(InitMessage));
  EXPECT_EQ(step.elapsedAtInit, 0);
}

TEST(ChainDispatch, MalformedMessagesRaise) {
  Recorder step;
  // A map without eventType raises naming the key. A float eventType raises a type error instead
  // of being converted.
  EXPECT_EQ(thrown([&] { step.onEvent(pnt::make(tNameSpace)); }), "[eventType] not found");
  pnt m = pnt::make(tNameSpace);
  m.addFloat("eventType", 4100.0f);
  EXPECT_EQ(thrown([&] { step.onEvent(m); }),
            "varitype::getv() type error! key \"eventType\" is a 32-bit float, expected a 32-bit integer");
}

TEST(ChainSetNext, ReturnsThisAndClassNames) {
  cChain a;
  StepBase s;
  CPUBase c;
  EXPECT_EQ(a.setNext(&s), &a);
  EXPECT_EQ(a.next, &s);
  EXPECT_STREQ(a.className(), "cChain");
  EXPECT_STREQ(s.className(), "StepBase");
  EXPECT_STREQ(c.className(), "CPUBase");
}

// Runs a plain CPUBase flush with diag output captured, and returns the printed line.
std::string flushLine(const std::string& label, int64_t elapsed) {
  std::ostringstream out;
  DiagRedirect redirect(out);
  CPUBase step;
  step.label = label;
  step.elapsed = elapsed;
  step.onEvent(makeMessage(EndMessage));
  return out.str();
}

TEST(ChainTiming, FlushPrintsTheExactLine) {
  // elapsed is in microseconds, so 1234567 prints as 1.23457 sec. The label is right-aligned in 10
  // columns, an empty label is replaced by the class name, and a longer label is not cut.
  EXPECT_EQ(flushLine("CpuDet", 1234567), "    CpuDet time =    1.23457 sec \n");
  EXPECT_EQ(flushLine("", 0), "   CPUBase time =          0 sec \n");
  EXPECT_EQ(flushLine("AVeryLongStepLabel", 2500000), "AVeryLongStepLabel time =        2.5 sec \n");
}

TEST(ChainTiming, DefaultFlushForwardsAnOverrideOnlyWhenAsked) {
  std::ostringstream out;
  DiagRedirect redirect(out);
  for (bool forward : {false, true}) {
    Recorder step;
    step.forwardOnFlush = forward;
    Sink sink;
    step.setNext(&sink);
    step.onEvent(makeMessage(EndMessage));
    EXPECT_EQ(sink.seen.size(), forward ? 1u : 0u);
  }
  // The default CPUBase flush prints and also forwards.
  CPUBase plain;
  Sink sink;
  plain.setNext(&sink);
  plain.onEvent(makeMessage(EndMessage));
  EXPECT_EQ(sink.seen.size(), 1u);
}

}  // namespace

}  // namespace quorel
