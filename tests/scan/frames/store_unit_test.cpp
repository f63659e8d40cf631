// The frame store's CPU parts: angle bins, stream checks, the edge image and
// the volume samples.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "detect/cpu_det.h"
#include "detect/detection.h"
#include "quorel/chain.h"
#include "scan/frames/cube_geometry.h"
#include "scan/frames/stream_checks.h"
#include "scan/frames/stream_count.h"
#include "scan/volume/edge_image.h"
#include "scan/volume/volume_samples.h"
#include "support/thrown.h"
#include "tools/synth/synth_camera.h"

namespace quorel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct BinCase {
  double cx, cy;
  int32_t bin;
};

TEST(AngleBins, BinOfCameraPositionFollowsTheRule) {
  const BinCase cases[] = {
      {0.5, 0.9, 0},      // straight along +y: a = 0
      {0.5, 0.1, 128},    // along -y: a = pi
      {0.499, 0.1, 128},  // just left of -y: a just above -pi
      {0.501, 0.1, 127},  // just right of -y: a just below pi
      {0.9, 0.5, 64},     // a = pi / 2
      {0.1, 0.5, 191},    // a = -pi / 2, which rounds to a float just below it
      {0.5 + std::sin(0.01), 0.5 + std::cos(0.01), 0},  // 0.4 of a bin
      {0.5 + std::sin(0.03), 0.5 + std::cos(0.03), 1},  // 1.2 bins
  };
  for (const BinCase& c : cases) EXPECT_EQ(angleBinOf(c.cx, c.cy), c.bin) << c.cx << ", " << c.cy;
}

TEST(AngleBins, ABinKeepsEightFramesInArrivalOrder) {
  AngleBins bins;
  for (int32_t frame = 0; frame < 8; ++frame) EXPECT_TRUE(bins.add(200, frame));
  EXPECT_FALSE(bins.add(200, 8));  // the ninth frame of a full bin is not stored
  EXPECT_TRUE(bins.add(201, 8));
  EXPECT_EQ(bins[200], (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(bins.usedBins(), 2);
  bins.clear();
  EXPECT_EQ(bins.usedBins(), 0);
}

// The pose model's camera, found through the inverse of its model-view,
// agrees with where the synthetic camera really stands.
TEST(AngleBins, CameraBinOfAPoseMatchesTheCameraPosition) {
  const CubePlacement cube;
  for (const double azimuth : {0.0, 37.0, 90.0, 181.0, 250.0, 333.0}) {
    const double a = azimuth * kPi / 180;
    const Imath::V3d position(5.5 + 20 * std::cos(a), 3.0 + 20 * std::sin(a), 14);
    const synth::SynthCamera camera(640, 480, 50, 0.5, position, Imath::V3d(5.5, 3.0, 0));
    const CameraPose pose = camera.detectionPose();  // enters the matrices in floats, as a map stores it
    const std::optional<CameraBin> bin = cameraBin(cubeFrameMatrix(640, 480, pose, cube).modelView());
    ASSERT_TRUE(bin.has_value()) << azimuth;
    const double cx = (position.x - (cube.offsetX - cube.sizeX / 2)) / cube.sizeX;
    const double cy = (position.y - (cube.offsetY - cube.sizeY / 2)) / cube.sizeY;
    EXPECT_EQ(bin->bin, angleBinOf(cx, cy)) << azimuth;
  }
}

TEST(AngleBins, ABadPoseOrCubeGivesNoBin) {
  CameraPose pose;
  EXPECT_TRUE(poseIsFinite(pose));
  pose.alpha = static_cast<float>(kNaN);
  EXPECT_FALSE(poseIsFinite(pose));
  pose.alpha = 0;
  pose.translateZ = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(poseIsFinite(pose));
  for (const float size : {0.0f, -1.0f, static_cast<float>(kNaN), std::numeric_limits<float>::infinity()}) {
    CubePlacement cube;
    cube.sizeY = size;
    EXPECT_FALSE(cube.valid()) << size;
  }
  Matrix4 singular{};
  EXPECT_FALSE(cameraBin(singular).has_value());
}

pnt header(int32_t width, int32_t height, bool yuyv) {
  pnt h = makeMessage(0x1001);
  h.addInt("dataX", width);
  h.addInt("dataY", height);
  if (yuyv) h.addString("VideoFormat", "YUYV16");
  return h;
}

TEST(StreamChecks, HeaderSizesAndYuyvWidths) {
  EXPECT_EQ(checkStreamHeader(header(640, 480, true)).width, 640);
  EXPECT_TRUE(checkStreamHeader(header(2, 4096, false)).height == 4096);
  EXPECT_EQ(thrown([] { checkStreamHeader(header(1, 480, false)); }), "frame size 1 x 480 outside 2..4096");
  EXPECT_EQ(thrown([] { checkStreamHeader(header(640, 4097, false)); }), "frame size 640 x 4097 outside 2..4096");
  EXPECT_EQ(thrown([] { checkStreamHeader(header(16384, 480, false)); }), "frame size 16384 x 480 outside 2..4096");
  EXPECT_EQ(thrown([] { checkStreamHeader(header(-640, 480, false)); }), "frame size -640 x 480 outside 2..4096");
  EXPECT_EQ(thrown([] { checkStreamHeader(header(641, 480, true)); }), "YUYV frames need an even width, not 641");
  EXPECT_EQ(checkStreamHeader(header(641, 480, false)).width, 641);  // luma frames have no pairs
  pnt noHeight = makeMessage(0x1001);
  noHeight.addInt("dataX", 8);
  EXPECT_EQ(thrown([&] { checkStreamHeader(noHeight); }), "[dataY] not found");
  pnt textWidth = makeMessage(0x1001);
  textWidth.addString("dataX", "640");
  textWidth.addInt("dataY", 480);
  EXPECT_EQ(thrown([&] { checkStreamHeader(textWidth); }),
            "varitype::getv() type error! key \"dataX\" is a string, expected a 32-bit integer");
}

// A stream the store takes, the detection takes too: both refuse the same
// sizes with the same message, at the header.
TEST(StreamChecks, TheStoreAndTheDetectionTakeTheSameFrameSizes) {
  struct Case {
    int32_t width, height;
    const char* refusal;  // "" when taken
  };
  const Case cases[] = {
      {4096, 2, ""},
      {2, 4096, ""},
      {4097, 480, "frame size 4097 x 480 outside 2..4096"},
      {640, 4097, "frame size 640 x 4097 outside 2..4096"},
      {1, 480, "frame size 1 x 480 outside 2..4096"},
      {640, 0, "frame size 640 x 0 outside 2..4096"},
      {16384, 16384, "frame size 16384 x 16384 outside 2..4096"},
  };
  for (const Case& c : cases) {
    const pnt h = header(c.width, c.height, false);
    const std::string store = thrown([&] { checkStreamHeader(h); });
    const std::string detection = thrown([&] { CpuDet().onEvent(h); });
    const std::string expected = *c.refusal != '\0' ? c.refusal : "<nothing thrown>";
    EXPECT_EQ(store, expected) << c.width << " x " << c.height;
    EXPECT_EQ(detection, expected) << c.width << " x " << c.height;
  }
}

TEST(StreamChecks, FramesMustMatchTheHeader) {
  const StreamShape shape{4, 3, false};
  const auto frameWith = [](const cArray& data) {
    pnt f = makeMessage(0x1005);
    f.addArray("data", data);
    return f;
  };
  EXPECT_EQ(frameProblem(frameWith(cArray(tUshort, 4, 3, 1)), shape), "");
  EXPECT_NE(frameProblem(makeMessage(0x1005), shape), "");
  EXPECT_NE(frameProblem(frameWith(cArray(tUshort, 3, 4, 1)), shape), "");
  EXPECT_NE(frameProblem(frameWith(cArray(tUshort, 4, 3, 2)), shape), "");
  EXPECT_NE(frameProblem(frameWith(cArray(tFloat, 4, 3, 1)), shape), "");
  pnt notArray = makeMessage(0x1005);
  notArray.addInt("data", 3);
  EXPECT_NE(frameProblem(notArray, shape), "");

  // A detection map is used as it is: every entry a float, corners 2 x 12 x 7.
  pnt frame = frameWith(cArray(tUshort, 4, 3, 1));
  const pnt& detection = frame.addNameSpace("detection", cNameSpace{});
  // A pose a camera could have: before the page, its cells a few pixels wide.
  for (const char* key : {"angle", "alpha", "beta", "gamma", "scaleX", "scaleY", "translateX", "translateY",
                          "translateZ", "centerX", "centerY"})
    detection.addFloat(key, std::string_view(key) == "translateZ" ? -20.0f : std::string_view(key) == "angle" ? 5.0f : 1.0f);
  EXPECT_EQ(frameProblem(frame, shape), "\"detection\" has no float \"centerFact\"");
  detection.addInt("centerFact", 1);
  EXPECT_EQ(frameProblem(frame, shape), "\"detection\" has no float \"centerFact\"");
  detection.remove("centerFact");
  detection.addFloat("centerFact", 0.5f);
  EXPECT_EQ(frameProblem(frame, shape), "\"detection\" has no \"resultOK\"");
  detection.addArray("resultOK", cArray(tFloat, 2, 12, 6));
  EXPECT_EQ(frameProblem(frame, shape), "\"resultOK\" is not a float 2 x 12 x 7 array");
  detection.remove("resultOK");
  detection.addArray("resultOK", cArray(tFloat, 2, 12, 7));
  EXPECT_EQ(frameProblem(frame, shape), "\"detection\" has no float \"res\"");
  detection.addFloat("res", 0.1f);
  detection.addInt("nres", 1);
  EXPECT_EQ(frameProblem(frame, shape), "\"detection\" has no float \"nres\"");
  detection.remove("nres");
  detection.addFloat("nres", 1);
  EXPECT_EQ(frameProblem(frame, shape), "");
}

// A stored pose no camera could have had is not binned: the frame is
// skipped with the reason (and counted by the stream's warning).
TEST(StreamChecks, AbsurdStoredPosesAreRefused) {
  const StreamShape shape{320, 240, false};
  // The synthetic scan's first view: 45 degrees over the page, 20 cells off.
  const auto viewWith = [](const char* key, float value) {
    Detection d;
    d.pose.angle = 50, d.pose.beta = 0.785398, d.pose.scaleY = -1, d.pose.translateX = -5.5, d.pose.translateY = -3;
    d.pose.translateZ = -20;
    pnt frame = makeMessage(0x1005);
    frame.addArray("data", cArray(tUshort, 320, 240, 1));
    pnt map = detectionMap(d);
    if (std::string_view(key) == "all") {
      for (const char* field : {"angle", "alpha", "beta", "gamma", "scaleX", "scaleY", "translateX", "translateY",
                                "translateZ", "centerX", "centerY", "centerFact"})
        map.child(field).rFloat() = value;
    } else if (*key != '\0') {
      map.child(key).rFloat() = value;
    }
    frame.addNameSpace("detection", map.rNs());
    return frame;
  };
  const struct {
    const char* key;
    float value;
    const char* problem;  // "" when the frame is taken
  } cases[] = {
      {"", 0, ""},
      {"translateZ", 0, "its pose puts the camera on or behind the page"},
      {"translateZ", 20, "its pose puts the camera on or behind the page"},
      {"beta", 1.7f, "its pose puts the camera on or behind the page"},  // tilted past the page's plane
      {"all", 1e-38f, "its pose puts the camera on or behind the page"},
      {"alpha", 1e30f, "its pose turns by more than 1000 radians"},
      {"gamma", -1e30f, "its pose turns by more than 1000 radians"},
      {"beta", std::numeric_limits<float>::quiet_NaN(), "its pose is not finite"},
      {"translateZ", -5000, "its pose puts the board outside the camera's depth range"},
      {"scaleX", 1e-38f, "its pose draws a board cell"},
      {"angle", 1e-3f, "its pose draws a board cell"},
  };
  for (const auto& c : cases) {
    const std::string problem = frameProblem(viewWith(c.key, c.value), shape);
    if (*c.problem == '\0') EXPECT_EQ(problem, "") << c.key << " " << c.value;
    else EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.key << " " << c.value << ": " << problem;
  }
}

int erasedCount(const cImage<short>& e) {
  int n = 0;
  for (int64_t i = 0; i < e.size(); ++i) n += e.dataPtr()[i] == 0 ? 1 : 0;
  return n;
}

cImage<short> fullEdges(int32_t w, int32_t h) {
  cImage<short> e(h, w);
  e = 255;
  return e;
}

TEST(EdgeImage, SegmentsEraseTwoByTwoBlocksInsideTheBorder) {
  cImage<short> e = fullEdges(20, 10);
  eraseSegment(e, {2, 3}, {6, 3});  // 4 steps: x = 2..5 at y = 3
  EXPECT_EQ(erasedCount(e), 5 * 2);
  EXPECT_EQ(*e(2, 3), 0);
  EXPECT_EQ(*e(6, 4), 0);
  EXPECT_EQ(*e(7, 3), 255);
  // Blocks reaching the last two columns or rows, or column/row 0, stay.
  cImage<short> edge = fullEdges(20, 10);
  eraseSegment(edge, {0, 5}, {20, 5});
  for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(*edge(x, 5) == 0, x >= 1 && x <= 18) << x;
}

TEST(EdgeImage, NonFiniteOrHugeSegmentsStayBounded) {
  cImage<short> e = fullEdges(20, 10);
  eraseSegment(e, {kNaN, 3}, {6, 3});
  eraseSegment(e, {2, 3}, {std::numeric_limits<double>::infinity(), 3});
  EXPECT_EQ(erasedCount(e), 0);
  // A segment from far outside: clipped to the image, its visible part erased
  // (unclipped it would take 1e12 steps).
  eraseSegment(e, {-1e12, 5}, {1e12, 5});
  for (int32_t x = 1; x <= 18; ++x) EXPECT_EQ(*e(x, 5), 0) << x;
  // A short segment far away (where unclipped points would not fit an int).
  eraseSegment(e, {-2e17, 5}, {-2e17 + 10, 5});
  EXPECT_EQ(erasedCount(e), 18 * 2);
  cImage<short> missed = fullEdges(20, 10);
  eraseSegment(missed, {-1e12, 50}, {1e12, 50});
  EXPECT_EQ(erasedCount(missed), 0);
}

TEST(EdgeImage, RowFilterDampsNeighboursAndClearsTheBorder) {
  cImage<short> e(5, 9);
  *e(4, 2) = 255;  // one edge pixel in the middle row
  cImage<float> f;
  filterEdgeRows(e, f);
  ASSERT_EQ(f.width(), 9);
  const float expected[9] = {0, 0, -0.3f, -0.2f, 1, -0.2f, -0.3f, 0, 0};
  for (int32_t x = 0; x < 9; ++x) EXPECT_NEAR(*f(x, 2), expected[x], 1e-6) << x;
  for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(*f(x, 0), 0);
  cImage<short> border(5, 9);
  *border(0, 2) = 510;
  filterEdgeRows(border, f);
  EXPECT_EQ(*f(0, 2), 0);                  // first column cleared
  EXPECT_NEAR(*f(1, 2), -0.4f, 1e-6);      // 510 x -0.2 / 255
}

TEST(VolumeSamples, SixteenStepsPerUnitAroundTheMiddle) {
  const std::pair<float, uint16_t> cases[] = {
      {0.0f, 32768},  {1.5f, 32792},     {-0.01f, 32767}, {5000.0f, 65535},
      {2048.0f, 65535}, {-2048.1f, 0},   {std::numeric_limits<float>::quiet_NaN(), 32768},
      {std::numeric_limits<float>::infinity(), 65535}, {-std::numeric_limits<float>::infinity(), 0},
      {3e38f, 65535},
  };
  for (const auto& [v, s] : cases) EXPECT_EQ(volumeSample(v), s) << v;
}

// The frames of a file, estimated from its size for the status line.
TEST(StreamCount, FramesOfAFileFromItsSize) {
  struct Case {
    int32_t read;
    int64_t bytesRead, bytesLeft;
    int32_t expected;
  };
  const Case cases[] = {
      {0, 0, 5000, 0},               // no frame read yet: unknown
      {4, 4000, 0, 4},               // at the end
      {4, 4000, 252 * 1000 + 40, 256},  // frames of one size and a small end record
      {3, 3000, 999, 3},             // less than a frame left: the end record
      {2, 2001, 1000, 3},            // sizes that vary: the mean
      {1, 1, int64_t{1} << 40, std::numeric_limits<int32_t>::max()},  // bounded, never wrapped
      {5, 5000, -1, 5},              // a stream that cannot tell what is left
  };
  for (const Case& c : cases)
    EXPECT_EQ(expectedFrames(c.read, c.bytesRead, c.bytesLeft), c.expected) << c.read << " " << c.bytesLeft;
}

}  // namespace

}  // namespace quorel
