/*
 * Tests the EventLoop and the event-node helpers. Queued nodes wait until `displayed` is set, then
 * leave in first-in, first-out order, one per `idle` or `handleOldest` call. `dispatchEvent`
 * handles a node at once, adds `elapsed` from the clock, and hands it to the interceptor when one
 * is set. A throw from a handler is written to the output stream and the loop goes on. Event codes
 * map to names, and the field adders keep the tree's rules.
 */
#include "app/events/event_loop.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "support/thrown.h"

namespace quorel {

namespace {

// Records the nodes it handles; throws for the names it is told to.
class RecordingHandler : public EventHandler {
 public:
  // The node is recorded before the throw checks, so a failing node still shows in `seen`; the
  // expected names in the failure test rely on this.
  void onEvent(const pnt& node) override {
    seen.push_back(node);
    const std::string name = node.has("name") ? node.child("name").rString() : "";
    if (name == "c-string") throw "c-string failure";
    if (name == "exception") throw std::runtime_error("exception failure");
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    // A node without a name is listed as "-".
    for (const pnt& node : seen) out.push_back(node.has("name") ? node.child("name").rString() : "-");
    return out;
  }
  std::vector<pnt> seen;
};

class EventLoopTest : public ::testing::Test {
 protected:
  RecordingHandler handler;
  std::ostringstream out;
  // A fixed clock reading, so the dispatched node's `elapsed` can be checked exactly as 1234.
  int32_t now = 1234;
  // Members are built in declaration order, so `handler`, `out` and `now` exist before the loop
  // takes them. The lambda reads `now` on each call.
  EventLoop loop{handler, [this] { return now; }, out};
};

TEST_F(EventLoopTest, QueuedNodesWaitForTheFirstFrameThenGoOnePerIdleCallInOrder) {
  for (const char* name : {"first", "second", "third"}) loop.queueEvent(makeNamedEvent(EVENT_BUTTON, name));
  loop.idle();
  // Before the first frame, `handleOldest` returns false and leaves all three nodes queued.
  EXPECT_FALSE(loop.handleOldest());
  EXPECT_TRUE(handler.seen.empty());
  EXPECT_EQ(loop.queue.size(), 3u);

  loop.displayed = true;
  loop.idle();
  EXPECT_EQ(handler.names(), (std::vector<std::string>{"first"}));
  // A node queued while others wait comes after them.
  loop.queueEvent(makeNamedEvent(EVENT_BUTTON, "fourth"));
  // `handleOldest` returns false once the queue is empty, which ends the loop.
  while (loop.handleOldest()) {
  }
  EXPECT_EQ(handler.names(), (std::vector<std::string>{"first", "second", "third", "fourth"}));
  EXPECT_TRUE(loop.queue.empty());
  EXPECT_FALSE(loop.handleOldest());
}

TEST_F(EventLoopTest, OnlyDispatchedNodesCarryTheElapsedTime) {
  loop.displayed = true;
  const pnt queued = makeNamedEvent(EVENT_BUTTON, "queued");
  loop.queueEvent(queued);
  loop.handleOldest();
  ASSERT_EQ(handler.seen.size(), 1u);
  // The queued node is handled without getting `elapsed`, so the handler sees the node unchanged.
  EXPECT_TRUE(handler.seen[0].sameHolder(queued));  // the node itself, not a copy
  EXPECT_FALSE(queued.has("elapsed"));

  loop.dispatchEvent(makeEvent(EVENT_DISPLAY));  // handled at once, even before a frame
  ASSERT_EQ(handler.seen.size(), 2u);
  EXPECT_EQ(handler.seen[1].child("elapsed").rInt(), 1234);
  EXPECT_EQ(out.str(), "");
}

TEST_F(EventLoopTest, AFailureIsReportedAndTheFlowGoesOn) {
  loop.displayed = true;
  for (const char* name : {"c-string", "exception", "after"}) loop.queueEvent(makeNamedEvent(EVENT_BUTTON, name));
  while (loop.handleOldest()) {
  }
  loop.dispatchEvent(makeNamedEvent(EVENT_CHECK, "c-string"));
  EXPECT_EQ(handler.names(), (std::vector<std::string>{"c-string", "exception", "after", "c-string"}));
  // Each failure is written as "\n catch \n" followed by its message. A C string and a
  // std::exception are both reported, on the queued path and on the dispatch path.
  EXPECT_EQ(out.str(), "\n catch \nc-string failure\n catch \nexception failure\n catch \nc-string failure");
}

TEST_F(EventLoopTest, AnInterceptorTakesDispatchedButNotQueuedNodes) {
  RecordingHandler dialog;
  loop.setInterceptor(&dialog);
  loop.displayed = true;
  loop.dispatchEvent(makeNamedEvent(EVENT_BUTTON, "typed"));
  loop.queueEvent(makeNamedEvent(EVENT_BUTTON, "queued"));
  // The queued node goes to the main handler even though an interceptor is set.
  loop.handleOldest();
  EXPECT_EQ(dialog.names(), (std::vector<std::string>{"typed"}));
  EXPECT_EQ(handler.names(), (std::vector<std::string>{"queued"}));
}

TEST(EventNode, CodesHaveTheirNamesAndAddersRefuseWhatTheTreeRefuses) {
  const struct {
    int32_t code;
    const char* name;
  } codes[] = {{4097, "EVENT_DISPLAY"}, {4099, "EVENT_KEYBOARD"}, {4101, "EVENT_SKEYBOARD"},
               {4103, "EVENT_RESHAPE"}, {4105, "EVENT_MOUSE_BUTTON"}, {4113, "EVENT_MOUSE_MOTION"},
               {4115, "EVENT_DIAL"}, {4119, "EVENT_BUTTON"}, {4120, "EVENT_CHECK"}, {4121, "EVENT_SLIDER"},
               {4127, "EVENT_READ"}, {4129, "EVENT_CONT"}, {4130, "EVENT_BP"}, {4131, "EVENT_MM"},
               {4133, "EVENT_CASE"}, {4143, "EVENT_CAPTURE"}};
  for (const auto& c : codes) {
    const pnt node = makeEvent(c.code);
    EXPECT_EQ(node.child("eventType").rInt(), c.code);
    EXPECT_EQ(node.child("eventName").rString(), c.name);
  }
  // Code 4098 has no name, so `makeEvent` leaves out the `eventName` field.
  EXPECT_EQ(eventName(4098), nullptr);
  EXPECT_FALSE(makeEvent(4098).has("eventName"));

  pnt node = makeNamedEvent(EVENT_SLIDER, "image");
  addValueField(node, 2.5f);
  EXPECT_EQ(node.child("value").type(), tFloat);
  // A second "name" throws, and the first value stays.
  EXPECT_EQ(thrown([&] { addNameField(node, "again"); }), "[name] already found");
  EXPECT_EQ(node.child("name").rString(), "image");
  pnt empty;
  // A default `pnt` is empty, so the adders refuse it until it is made a namespace.
  EXPECT_EQ(thrown([&] { addIntField(empty, "x", 1); }), "MustBe pnt ");
  empty = pnt::make(tNameSpace);
  addIntField(empty, "x", 1);
  EXPECT_EQ(empty.child("x").rInt(), 1);

  // A map field is a copy: later changes to the source do not show.
  pnt source = pnt::make(tNameSpace);
  source.addInt("n", 1);
  addMapField(node, "copy", source.rNs());
  // `rInt` gives a writable reference, so the source really changes, while the copy keeps 1.
  source.child("n").rInt() = 2;
  EXPECT_EQ(node.child("copy").child("n").rInt(), 1);
}

}  // namespace

}  // namespace quorel
