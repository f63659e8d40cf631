#include "detect/cpu_det.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "diag.h"
#include "support/thrown.h"
#include "tools/board_scene/board_scene.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

pnt header(int width = kWidth, int height = kHeight) {
  pnt h = pnt::make(tNameSpace);
  h.addInt("eventType", InitMessage);
  h.addInt("dataX", width);
  h.addInt("dataY", height);
  return h;
}

pnt frameMessage(const cArray& data) {
  pnt m = pnt::make(tNameSpace);
  m.addInt("eventType", DataMessage);
  m.addArray("data", data);
  return m;
}

SceneView view(float fov, float lensK, float alpha, float beta, float gamma, float distance) {
  SceneView v;
  v.pose.angle = fov;
  v.pose.alpha = alpha;
  v.pose.beta = beta;
  v.pose.gamma = gamma;
  v.pose.translateX = -5.5f;
  v.pose.translateY = -3;
  v.pose.translateZ = -distance;
  v.lensK = lensK;
  return v;
}

double angleBetween(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

struct Detected {
  pnt frame;
  CornerAccuracy accuracy;
};

Detected detectIn(CpuDet& det, const BoardScene& scene) {
  Detected d{frameMessage(scene.frame()), {}};
  det.onEvent(d.frame);
  if (d.frame.has("detection")) d.accuracy = measureCorners(d.frame.child("detection").child("resultOK").rCa(), scene);
  return d;
}

}  // namespace

TEST(CpuDetTest, CleanViewsAreFoundAccurately) {
  // Fields of view 45..60 degrees, lens factors -0.05..0.05. Every clean view
  // yields the full grid; whether the fit is accepted depends on the fit's
  // tolerances (the first fit starts at 53 degrees), but every accepted pose
  // must be right.
  struct Case {
    float fov, lensK, alpha, beta, gamma, distance;
    bool mustAccept;
  };
  const Case cases[] = {
      {53, 0, 0.3f, 0.7f, 0.05f, 22, true},       {53, 0.02f, -2.6f, 0.75f, 0.1f, 24, true},
      {57, -0.03f, 1.2f, 0.5f, -0.05f, 21, true}, {45, 0.05f, -0.8f, 0.8f, -0.1f, 26, false},
      {60, -0.05f, 2.0f, 0.6f, 0.0f, 20, false},  {48, 0, 0.9f, 0.65f, 0.0f, 25, false},
  };
  int accepted = 0;
  for (const Case& c : cases) {
    CpuDet det;  // a fresh step: no previous detection to lean on
    det.onEvent(header());
    const BoardScene scene(view(c.fov, c.lensK, c.alpha, c.beta, c.gamma, c.distance));
    const Detected d = detectIn(det, scene);
    const std::string name = "fov " + std::to_string(c.fov) + " lens " + std::to_string(c.lensK);
    EXPECT_EQ(det.cornerPoints().size(), 84u) << name;
    for (const auto& row : det.grid())
      for (const PointF& p : row) ASSERT_NE(p.x, kMissing) << name;
    if (c.mustAccept) {
      EXPECT_TRUE(d.frame.has("detection")) << name << " " << det.lastFailure();
    }
    if (!d.frame.has("detection")) continue;
    ++accepted;
    const pnt detection = d.frame.child("detection");
    EXPECT_LT(detection.child("res").rFloat(), 0.5f);
    EXPECT_LT(d.accuracy.rms, 0.5) << name;
    EXPECT_LT(angleBetween(detectedAzimuth(detection, d.accuracy.labels, kWidth, kHeight), trueAzimuth(scene)), 0.5)
        << name;
  }
  RecordProperty("accepted", accepted);
}

TEST(CpuDetTest, LabelsFollowThePageAsItTurns) {
  // The page turned through all four quadrants in front of the camera: the
  // same physical corner keeps its grid label.
  std::optional<Labelling> first;
  for (float alpha : {0.4f, 0.4f + 1.5708f, 0.4f + 3.1416f, 0.4f - 1.5708f}) {
    CpuDet det;
    det.onEvent(header());
    const BoardScene scene(view(53, 0, alpha, 0.7f, 0, 22));
    const Detected d = detectIn(det, scene);
    ASSERT_TRUE(d.frame.has("detection")) << alpha;
    EXPECT_LT(d.accuracy.rms, 0.5);
    if (!first) first = d.accuracy.labels;
    EXPECT_EQ(d.accuracy.labels, *first) << "alpha " << alpha;
  }
}

TEST(CpuDetTest, SphereOnThePageDoesNotStopDetection) {
  CpuDet det;
  det.onEvent(header());
  SceneView v = view(53, 0.02f, 0.9f, 0.75f, 0, 23);
  v.sphereRadius = 1.5f;
  v.noise = 2;
  const BoardScene scene(v);
  const Detected d = detectIn(det, scene);
  ASSERT_TRUE(d.frame.has("detection")) << det.lastFailure();
  EXPECT_LT(d.accuracy.rms, 0.5);
}

TEST(CpuDetTest, FrameWithoutBoardLosesAStaleDetection) {
  CpuDet det;
  det.onEvent(header());
  SceneView v = view(53, 0, 0.3f, 0.7f, 0, 22);
  v.board = false;
  const pnt frame = frameMessage(BoardScene(v).frame());
  frame.addNameSpace("detection", cNameSpace{});
  det.onEvent(frame);
  EXPECT_FALSE(frame.has("detection"));
}

TEST(CpuDetTest, NextFrameReusesThePreviousPoseWhenNoQuadForms) {
  // A second frame of the same view: found again, and its result agrees.
  CpuDet det;
  det.onEvent(header());
  const BoardScene scene(view(53, 0, 0.3f, 0.7f, 0, 22));
  const Detected a = detectIn(det, scene);
  const Detected b = detectIn(det, scene);
  ASSERT_TRUE(a.frame.has("detection"));
  ASSERT_TRUE(b.frame.has("detection"));
  EXPECT_NEAR(a.frame.child("detection").child("alpha").rFloat(), b.frame.child("detection").child("alpha").rFloat(),
              1e-4);
}

TEST(CpuDetTest, HeaderKeysAndSampleForms) {
  struct Case {
    bool yuyv;
    uint16_t sample;
    float gray;
  };
  const Case cases[] = {{true, 0x12AB, 171}, {false, 32868, 100}, {false, 100, -32668}};
  for (const Case& c : cases) {
    CpuDet det;
    pnt h = header(8, 4);
    if (c.yuyv) h.addString("VideoFormat", "YUYV16");
    det.onEvent(h);
    cArray data(tUshort, 8, 4, 1);
    data.as<uint16_t>()[5] = c.sample;
    det.onEvent(frameMessage(data));
    EXPECT_EQ(det.gray().dataPtr()[5], c.gray);
  }
}

TEST(CpuDetTest, MalformedFramesRaise) {
  CpuDet fresh;
  EXPECT_NE(thrown([&] { fresh.onEvent(frameMessage(cArray(tUshort, 640, 480, 1))); }), "<nothing thrown>");

  CpuDet det;
  det.onEvent(header());
  struct Case {
    int type, nx, ny;
  };
  for (const Case& c : {Case{tUshort, 320, 480}, Case{tShort, 640, 480}, Case{tFloat, 640, 480}})
    EXPECT_NE(thrown([&] { det.onEvent(frameMessage(cArray(c.type, c.nx, c.ny, 1))); }), "<nothing thrown>");
  pnt noData = pnt::make(tNameSpace);
  noData.addInt("eventType", DataMessage);
  EXPECT_EQ(thrown([&] { det.onEvent(noData); }), "[data] not found");

  for (const std::pair<int, int>& size : {std::pair{0, 480}, std::pair{640, -1}, std::pair{100000, 100000}}) {
    CpuDet bad;
    EXPECT_NE(thrown([&] { bad.onEvent(header(size.first, size.second)); }), "<nothing thrown>") << size.first;
  }
}

TEST(CpuDetTest, CannyThresholdsFromTheHeader) {
  // "trh" 700 and no "trl": 700 / 400; an integer "trh" keeps 900. A step
  // of 200 (magnitude 800) is an edge only with the lower high threshold.
  auto edgesWith = [](const std::function<void(pnt&)>& addKeys) {
    CpuDet det;
    pnt h = header(40, 30);
    addKeys(h);
    det.onEvent(h);
    cArray data(tUshort, 40, 30, 1);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) data.as<uint16_t>()[y * 40 + x] = static_cast<uint16_t>(32768 + (x < 20 ? 0 : 200));
    det.onEvent(frameMessage(data));
    return det.edges().sum() / 255;
  };
  EXPECT_GT(edgesWith([](pnt& h) { h.addNameSpace("OCV", cNameSpace{}).addFloat("trh", 700.0f); }), 0);
  EXPECT_EQ(edgesWith([](pnt& h) { h.addNameSpace("OCV", cNameSpace{}).addInt("trh", 700); }), 0);
  EXPECT_EQ(edgesWith([](pnt&) {}), 0);
}

TEST(CpuDetTest, EndMessageReportsTheTimeUnderTheClassName) {
  CpuDet det;
  det.onEvent(header(8, 4));
  pnt end = pnt::make(tNameSpace);
  end.addInt("eventType", EndMessage);
  std::ostringstream out;
  {
    DiagRedirect redirect(out);
    det.onEvent(end);
  }
  EXPECT_NE(out.str().find("CpuDet time ="), std::string::npos) << out.str();
}
