#include "tools/detect_stream/detect_stream.h"

#include <gtest/gtest.h>

#include "chain.h"
#include "support/thrown.h"
#include "tools/board_scene/board_scene.h"

namespace {

pnt message(int32_t type) {
  pnt m = pnt::make(tNameSpace);
  m.addInt("eventType", type);
  return m;
}

pnt header() {
  pnt h = message(InitMessage);
  h.addInt("dataX", 640);
  h.addInt("dataY", 480);
  return h;
}

pnt frame(bool board) {
  SceneView v;
  v.pose.alpha = 0.3f;
  v.pose.beta = 0.7f;
  v.pose.translateX = -5.5f;
  v.pose.translateY = -3;
  v.pose.translateZ = -22;
  v.board = board;
  pnt f = message(DataMessage);
  f.addArray("data", BoardScene(v).frame());
  return f;
}

}  // namespace

TEST(DetectStreamTest, ReportsEveryFrameAndStopsAtTheEndRecord) {
  BIOBuffer stream;
  for (const pnt& record : {header(), frame(true), frame(false), message(EndMessage), frame(true)})
    record.write(stream);
  BIOM in(stream.bytes().data(), static_cast<int>(stream.bytes().size()));
  std::vector<FrameDetection> seen;
  const StreamSummary s = detectStream(in, [&](const FrameDetection& f) { seen.push_back(f); });
  ASSERT_EQ(s.frames, 2);  // the frame after the end record is not read
  EXPECT_EQ(s.accepted, 1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].accepted);
  EXPECT_NEAR(seen[0].pose.alpha, 0.3f, 0.01f);
  EXPECT_LT(seen[0].res, 0.5f);
  EXPECT_FALSE(seen[1].accepted);
  EXPECT_GT(s.p95Milliseconds, 0);
  EXPECT_GE(s.p95Milliseconds, s.meanMilliseconds * 0.5);
}

TEST(DetectStreamTest, MalformedStreamsRaise) {
  struct Case {
    std::vector<pnt> records;
    bool truncate;
  };
  pnt small = message(DataMessage);
  small.addArray("data", cArray(tUshort, 10, 10, 1));
  const Case cases[] = {
      {{frame(false)}, false},           // a frame before its header
      {{header(), small}, false},        // a frame of the wrong size
      {{header(), frame(false)}, true},  // a record cut short
  };
  for (const Case& c : cases) {
    BIOBuffer stream;
    for (const pnt& record : c.records) record.write(stream);
    const int size = static_cast<int>(stream.bytes().size()) - (c.truncate ? 1000 : 0);
    BIOM in(stream.bytes().data(), size);
    EXPECT_NE(thrown([&] { detectStream(in, [](const FrameDetection&) {}); }), "<nothing thrown>");
  }
}
