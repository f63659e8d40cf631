#include "detect/cpu_det.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>

#include "detect/contrast.h"
#include "quorel/diag.h"
#include "support/thrown.h"
#include "tests/detect/scan_accuracy.h"
#include "tests/detect/synth_views.h"
#include "tools/detect_stream/truth_error.h"
#include "tools/synth/frame_categories.h"
#include "tools/synth/synth_render.h"

namespace quorel {

namespace {

using synth_views::View;

constexpr int kWidth = 640, kHeight = 480;

pnt header(int width = kWidth, int height = kHeight) {
  pnt h = makeMessage(InitMessage);
  h.addInt("dataX", width);
  h.addInt("dataY", height);
  return h;
}

pnt frameMessage(const cArray& data) {
  pnt m = makeMessage(DataMessage);
  m.addArray("data", data);
  return m;
}

struct Detected {
  pnt frame;
  std::optional<TruthError> error;  // when a detection was made
};

Detected detectIn(CpuDet& det, const View& view) {
  const synth::SynthFrame rendered = synth_views::frameOf(view);
  Detected d{synth_views::messageOf(rendered), {}};
  det.onEvent(d.frame);
  pnt detection;
  if (d.frame.find("detection", detection))
    d.error = truthError(detectionFromMap(detection), rendered.truth, kWidth, kHeight);
  return d;
}

// The bounds every accepted clean frame must meet.
void expectAccurate(const Detected& d, const std::string& name) {
  ASSERT_TRUE(d.error.has_value()) << name;
  EXPECT_GE(d.error->corners, 20) << name;
  EXPECT_LT(d.error->rmsPixels, 0.5) << name;
  EXPECT_LT(d.error->azimuthDegrees, 0.5) << name;
}

}  // namespace

TEST(CpuDetTest, CleanViewsAreFoundAccurately) {
  // Fields of view 45..60 degrees, lens factors 0.4875..0.5125. Every clean
  // view yields the full grid; whether the fit is accepted depends on the
  // fit's tolerances (the first fit starts at 53 degrees), but every accepted
  // pose must be right.
  struct Case {
    double fov, lensFactor, azimuth, elevation, distance;
    bool mustAccept;
  };
  const Case cases[] = {
      {53, 0.5, 17, 50, 22, true},     {53, 0.495, -149, 47, 24, true}, {57, 0.5075, 69, 61, 21, true},
      {45, 0.4875, -46, 44, 26, false}, {60, 0.5125, 115, 56, 20, false}, {48, 0.5, 40, 53, 25, false},
  };
  int accepted = 0;
  for (const Case& c : cases) {
    CpuDet det;  // a fresh step: no previous detection to lean on
    det.onEvent(header());
    const View view{.fov = c.fov, .lensFactor = c.lensFactor, .pageAzimuth = c.azimuth, .elevation = c.elevation,
                    .distance = c.distance};
    const Detected d = detectIn(det, view);
    const std::string name = "fov " + std::to_string(c.fov) + " lens " + std::to_string(c.lensFactor);
    EXPECT_EQ(det.cornerPoints().size(), 84u) << name;
    for (const Imath::V2f& p : det.grid().cells()) ASSERT_NE(p.x, kMissing) << name;
    if (c.mustAccept) {
      EXPECT_TRUE(d.frame.has("detection")) << name << " " << det.lastFailure();
    }
    if (!d.frame.has("detection")) continue;
    ++accepted;
    EXPECT_LT(d.frame.child("detection").child("res").rFloat(), 0.5f);
    expectAccurate(d, name);
  }
  RecordProperty("accepted", accepted);
}

TEST(CpuDetTest, VeryWideLensesAreFound) {
  // Wide-angle webcams see 90 degrees and more across the frame; the first
  // fit from 53 degrees does not converge, the restart must reach them.
  for (const auto& [fov, distance] : {std::pair{90.0, 13.0}, {110.0, 9.5}})
    for (const double azimuth : {35.0, 160.0}) {
      CpuDet det;
      det.onEvent(header());
      const Detected d = detectIn(det, View{.fov = fov, .pageAzimuth = azimuth, .distance = distance});
      const std::string name = "fov " + std::to_string(fov) + " azimuth " + std::to_string(azimuth);
      ASSERT_TRUE(d.frame.has("detection")) << name;
      expectAccurate(d, name);
      EXPECT_NEAR(d.frame.child("detection").child("angle").rFloat(), fov, 1.5) << name;
    }
}

TEST(CpuDetTest, ALowCameraIsFoundAllRound) {
  // A webcam on a monitor looks at the desk from about 30 degrees above it.
  // The board's corners are then seen at a slant, their edges crossing far
  // from right angles; every view round the page must be found on its own.
  for (double azimuth = 0; azimuth < 360; azimuth += 15) {
    CpuDet det;
    det.onEvent(header());
    const Detected d = detectIn(det, View{.pageAzimuth = azimuth, .elevation = 30, .distance = 20});
    const std::string name = "azimuth " + std::to_string(azimuth);
    ASSERT_TRUE(d.frame.has("detection")) << name;
    expectAccurate(d, name);
  }
}

TEST(CpuDetTest, FullContrastFramesKeepTheirEarlierPose) {
  // Frames of the full-range look were found before the contrast stretch,
  // the retry and the field-of-view restart existed; they must give the
  // pose they gave then, to the float.
  struct Case {
    double azimuth;
    float angle, alpha, beta, gamma, translateX, translateY, translateZ, centerFact;
  };
  const Case cases[] = {
      {17, 52.9980812f, -0.29674542f, 0.698150396f, 9.09205555e-05f, -5.50028658f, -2.99892259f, -21.9992199f,
       0.499977589f},
      {-149, 53.0294876f, -0.541182637f, 0.698395252f, 0.00012680098f, -5.49961758f, -2.99979925f, -22.0055237f,
       0.499620497f},
  };
  for (const Case& c : cases) {
    CpuDet det;
    // The edge-map search's pose: the coarse search places the corners on
    // their own and gives another (CoarseSearch tests hold it to the truth).
    det.setCoarseSearch(false);
    det.onEvent(header());
    const Detected d = detectIn(det, View{.fov = 53, .pageAzimuth = c.azimuth, .look = synth::Look::Ideal});
    ASSERT_TRUE(d.frame.has("detection")) << c.azimuth;
    const pnt map = d.frame.child("detection");
    const std::pair<const char*, float> expected[] = {
        {"angle", c.angle},         {"alpha", c.alpha},           {"beta", c.beta},
        {"gamma", c.gamma},         {"translateX", c.translateX}, {"translateY", c.translateY},
        {"translateZ", c.translateZ}, {"centerFact", c.centerFact}};
    for (const auto& [key, value] : expected) EXPECT_EQ(map.child(key).rFloat(), value) << c.azimuth << " " << key;
  }
}

TEST(CpuDetTest, LabelsFollowThePageAsItTurns) {
  // The page turned through all four quadrants in front of the camera: the
  // same physical corner keeps its grid label.
  std::optional<Labelling> first;
  for (double azimuth : {23.0, 113.0, 203.0, -67.0}) {
    CpuDet det;
    det.onEvent(header());
    const Detected d = detectIn(det, View{.fov = 53, .pageAzimuth = azimuth, .elevation = 50});
    const std::string name = "azimuth " + std::to_string(azimuth);
    ASSERT_TRUE(d.frame.has("detection")) << name << " " << det.lastFailure();
    expectAccurate(d, name);
    if (!first) first = d.error->labels;
    EXPECT_EQ(d.error->labels, *first) << name;
  }
}

TEST(CpuDetTest, SphereOnThePageDoesNotStopDetection) {
  CpuDet det;
  det.onEvent(header());
  const Detected d = detectIn(
      det, View{.fov = 53, .lensFactor = 0.495, .pageAzimuth = 52, .elevation = 47, .distance = 23, .sphereRadius = 1.5,
                .noise = 2});
  ASSERT_TRUE(d.frame.has("detection")) << det.lastFailure();
  ASSERT_TRUE(d.error.has_value());
  EXPECT_LT(d.error->rmsPixels, 0.5);
}

TEST(CpuDetTest, FrameWithoutBoardLosesAStaleDetection) {
  // The camera looks at bare table far from the page.
  const synth::SynthCamera camera(kWidth, kHeight, 53, 0.5, Imath::V3d(100, 80, 20), Imath::V3d(100, 100, 0));
  const synth::FrameTruth truth = synth::frameTruth(camera, {}, 0, 0);
  for (bool visible : truth.visible) ASSERT_FALSE(visible);
  CpuDet det;
  det.onEvent(header());
  const pnt frame = frameMessage(synth::frameSamples(synth::renderFrame(camera, {}, {}, 0), synth::SampleFormat::Luma));
  frame.addNameSpace("detection", cNameSpace{});
  det.onEvent(frame);
  EXPECT_FALSE(frame.has("detection"));
}

TEST(CpuDetTest, NextFrameReusesThePreviousPoseWhenNoQuadForms) {
  // A second frame of the same view: found again, and its result agrees.
  CpuDet det;
  det.onEvent(header());
  const View view{.fov = 53, .pageAzimuth = 17};
  const Detected a = detectIn(det, view);
  const Detected b = detectIn(det, view);
  ASSERT_TRUE(a.frame.has("detection"));
  ASSERT_TRUE(b.frame.has("detection"));
  EXPECT_NEAR(a.frame.child("detection").child("alpha").rFloat(), b.frame.child("detection").child("alpha").rFloat(),
              1e-4);
}

TEST(CpuDetTest, EdgesAreTheMapOfTheLastSearch) {
  // One step over frame after frame: the edge map it shows is always the
  // whole map of its last search, none of an earlier frame's edges left.
  CpuDet det;
  det.setCoarseSearch(false);  // which finds these frames without an edge map
  det.onEvent(header());
  for (double azimuth : {17.0, 113.0}) {
    detectIn(det, View{.fov = 53, .pageAzimuth = azimuth});
    const SearchRecord& last = det.searches().back();
    ASSERT_FALSE(last.sharpened) << azimuth;
    cImage<float> expected(kHeight, kWidth);
    canny(det.gray(), expected, last.cannyLow, last.cannyHigh, 3);
    EXPECT_GT(expected.sum(), 0) << azimuth;
    EXPECT_EQ(std::memcmp(det.edges().dataPtr(), expected.dataPtr(), expected.byteSize()), 0) << azimuth;
  }
  cArray flat(tUshort, kWidth, kHeight, 1);
  for (int i = 0; i < kWidth * kHeight; ++i) flat.as<uint16_t>()[i] = 32768;  // black: no edge anywhere
  det.onEvent(frameMessage(flat));
  EXPECT_EQ(det.edges().maxValue(), 0);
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
    // A flat frame: no contrast to stretch.
    for (int i = 0; i < 32; ++i) data.as<uint16_t>()[i] = c.sample;
    det.onEvent(frameMessage(data));
    EXPECT_EQ(det.gray().dataPtr()[5], c.gray);
  }
}

TEST(CpuDetTest, GrayIsTheStretchOfTheSampleLevels) {
  // The grey image is read with its histogram and stretched in the same
  // pass; it must hold what stretching the plain levels gives, bit for bit:
  // low and full contrast, YUYV with chroma in the high byte, and luma +
  // 32768 with levels outside 0..255. 101 x 50 pixels: more than one block
  // of the histogram count, and a count not a multiple of four.
  constexpr int kW = 101, kH = 50;
  struct Case {
    bool yuyv;
    int dark, bright, outlier;
  };
  const Case cases[] = {{true, 70, 180, 0}, {true, 10, 250, 0}, {false, 60, 190, -700}, {false, 60, 190, 900},
                        {false, 0, 255, 40000}};
  for (const Case& c : cases) {
    cArray data(tUshort, kW, kH, 1);
    cImage<float> expected(kH, kW);
    for (int i = 0; i < kW * kH; ++i) {
      int level = ((i % kW) < kW / 2 ? c.dark : c.bright) + (i * 13) % 7;
      if (i % 23 == 0) level = c.outlier;  // more than 2 %: they set a percentile
      const int sample = c.yuyv ? ((i * 31) % 256) << 8 | (level & 0xFF) : std::clamp(level + 32768, 0, 65535);
      data.as<uint16_t>()[i] = static_cast<uint16_t>(sample);
      expected.dataPtr()[i] = static_cast<float>(c.yuyv ? (level & 0xFF) : sample - 32768);
    }
    const float gain = stretchContrast(expected);
    CpuDet det;
    pnt h = header(kW, kH);
    if (c.yuyv) h.addString("VideoFormat", "YUYV16");
    det.onEvent(h);
    det.onEvent(frameMessage(data));
    EXPECT_EQ(std::memcmp(det.gray().dataPtr(), expected.dataPtr(), expected.byteSize()), 0)
        << c.dark << " " << c.bright << " gain " << gain;
  }
}

TEST(CpuDetTest, MalformedFramesRaise) {
  CpuDet fresh;
  EXPECT_EQ(thrown([&] { fresh.onEvent(frameMessage(cArray(tUshort, 640, 480, 1))); }),
            "CpuDet: frame before its stream header");

  CpuDet det;
  det.onEvent(header());
  struct Case {
    int type, nx, ny;
  };
  for (const Case& c : {Case{tUshort, 320, 480}, Case{tShort, 640, 480}, Case{tFloat, 640, 480}})
    EXPECT_EQ(thrown([&] { det.onEvent(frameMessage(cArray(c.type, c.nx, c.ny, 1))); }),
              "CpuDet: \"data\" is not a 640 x 480 array of 16-bit samples");
  pnt noData = makeMessage(DataMessage);
  EXPECT_EQ(thrown([&] { det.onEvent(noData); }), "[data] not found");

  for (const std::pair<int, int>& size :
       {std::pair{0, 480}, std::pair{640, -1}, std::pair{1, 480}, std::pair{4097, 480}, std::pair{100000, 100000}}) {
    CpuDet bad;
    EXPECT_EQ(thrown([&] { bad.onEvent(header(size.first, size.second)); }),
              "frame size " + std::to_string(size.first) + " x " + std::to_string(size.second) + " outside 2..4096");
  }
  CpuDet widest;
  EXPECT_EQ(thrown([&] { widest.onEvent(header(4096, 48)); }), "<nothing thrown>");
  // Keys of the wrong type are named.
  pnt textWidth = makeMessage(InitMessage);
  textWidth.addString("dataX", "640");
  textWidth.addInt("dataY", 480);
  EXPECT_EQ(thrown([&] { CpuDet().onEvent(textWidth); }),
            "varitype::getv() type error! key \"dataX\" is a string, expected a 32-bit integer");
  pnt textData = makeMessage(DataMessage);
  textData.addString("data", "samples");
  EXPECT_EQ(thrown([&] { det.onEvent(textData); }),
            "varitype::getv() type error! key \"data\" is a string, expected an array");
  // A NaN threshold would fail inside every frame: the header is refused instead.
  CpuDet nanThreshold;
  pnt h = header();
  h.addNameSpace("OCV", cNameSpace{}).addFloat("trl", NAN);
  EXPECT_EQ(thrown([&] { nanThreshold.onEvent(h); }), "CpuDet: a Canny threshold is not a number");
}

TEST(CpuDetTest, CannyThresholdsFromTheHeaderAndTheRetries) {
  // A step of 200 is stretched to the full contrast of 215 (Sobel magnitude
  // 860). No board is found, so the frame is searched again with both
  // thresholds at 2/3: "trh" 1250 becomes 833 (an edge), 1300 becomes 867
  // (none); an integer "trh" is ignored and the default 900 becomes 600.
  // Last comes the search of the sharpened copy, both thresholds at 1/2.
  auto searchesWith = [](const std::function<void(pnt&)>& addKeys) {
    CpuDet det;
    pnt h = header(40, 30);
    addKeys(h);
    det.onEvent(h);
    cArray data(tUshort, 40, 30, 1);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) data.as<uint16_t>()[y * 40 + x] = static_cast<uint16_t>(32768 + (x < 20 ? 0 : 200));
    det.onEvent(frameMessage(data));
    EXPECT_EQ(det.searches().back().edgePixels, det.edges().sum() / 255);  // the map of the last search
    return det.searches();
  };
  const auto floats = [](float high, float low) {
    return [=](pnt& h) {
      const pnt ocv = h.addNameSpace("OCV", cNameSpace{});
      ocv.addFloat("trh", high);
      ocv.addFloat("trl", low);
    };
  };
  struct Expected {
    float high;
    bool retryFindsEdges;
  };
  const std::pair<std::function<void(pnt&)>, Expected> cases[] = {
      {floats(1300, 1200), {1300, false}},
      {floats(1250, 1200), {1250, true}},
      {[](pnt& h) {
         const pnt ocv = h.addNameSpace("OCV", cNameSpace{});
         ocv.addInt("trh", 1300);
         ocv.addFloat("trl", 1200);
       },
       {900, true}},
      {[](pnt&) {}, {900, true}},
  };
  for (const auto& [keys, expected] : cases) {
    const std::vector<SearchRecord> searches = searchesWith(keys);
    ASSERT_EQ(searches.size(), 3u) << expected.high;
    EXPECT_EQ(searches[0].cannyHigh, expected.high);
    EXPECT_EQ(searches[1].cannyHigh, expected.high * (2.0f / 3.0f));
    EXPECT_EQ(searches[1].edgePixels > 0, expected.retryFindsEdges) << expected.high;
    EXPECT_EQ(searches[2].cannyHigh, expected.high * 0.5f);
    EXPECT_FALSE(searches[0].sharpened || searches[1].sharpened);
    EXPECT_TRUE(searches[2].sharpened);
  }
}

TEST(CpuDetTest, EndMessageReportsTheTimeUnderTheClassName) {
  CpuDet det;
  det.onEvent(header(8, 4));
  pnt end = makeMessage(EndMessage);
  std::ostringstream out;
  {
    DiagRedirect redirect(out);
    det.onEvent(end);
  }
  EXPECT_NE(out.str().find("CpuDet time ="), std::string::npos) << out.str();
}

TEST(CpuDetTest, ADistantBoardIsNeverNumberedWrong) {
  // Fifty cells away a cell is about 12 px: grid lines go missing and the
  // previous pose's corners lie close to their neighbours' labels. A grid
  // numbered a few cells off still fits perfectly, on a page shifted by
  // whole cells; such a frame must be dropped, not accepted.
  synth::SynthScan job = synth::frameCategories(24).front().job;
  job.scan.distance = 50;
  synth::validate(job);
  // A wrong number costs several pixels and tens of degrees: the limits lie
  // far below that, with room for both builds' floating point.
  expectWithin(measureScan(job, 24), {21, 0.5, 0.3, 1.0}, "distant board");
}

}  // namespace quorel
