// What the frames look like on the wire: 16-bit capture samples, .y4m
// video, and the step messages with their ground truth.

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <string>

#include "tools/synth/synth_scan.h"
#include "tools/synth/y4m_video.h"

namespace quorel {

namespace synth {
namespace {

// A 3 x 2 frame with distinct values everywhere.
YuvFrame tinyFrame() {
  // Luma is 0, 1, 255 in row 0 and 100, 101, 102 in row 1, so both byte extremes appear; the
  // chroma planes are full 3 x 2 size, which lets the subsampling tests check averaging.
  YuvFrame f{3, 2, {0, 1, 255, 100, 101, 102}, {10, 20, 30, 40, 50, 60}, {200, 201, 202, 203, 204, 206}};
  return f;
}

// The luma format widens each 8-bit Y into an unsigned 16-bit sample by adding 32768, so 0 gives
// 32768, 255 gives 33023 and 100 gives 32868, in a width x height x 1 array.
TEST(FrameSamples, LumaIsYPlus32768) {
  const cArray samples = frameSamples(tinyFrame(), SampleFormat::Luma);
  ASSERT_EQ(samples.type, tUshort);
  EXPECT_EQ(samples.nx, 3);
  EXPECT_EQ(samples.ny, 2);
  EXPECT_EQ(samples.nz, 1);
  const uint16_t expected[] = {32768, 32769, 33023, 32868, 32869, 32870};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(samples.as<uint16_t>()[i], expected[i]) << i;
}

TEST(FrameSamples, YuyvPutsLumaLowAndPairChromaHigh) {
  const cArray samples = frameSamples(tinyFrame(), SampleFormat::Yuyv);
  ASSERT_EQ(samples.type, tUshort);
  // Pairs (0, 1): U = mean(10, 20) = 15, V = mean(200, 201) = 201 (rounded
  // up); the odd last column keeps its own U. Row 1 likewise.
  const uint16_t expected[] = {
      0 | 15 << 8, 1 | 201 << 8, 255 | 30 << 8, 100 | 45 << 8, 101 | 204 << 8, 102 | 60 << 8,
  };
  // Row 1 traced: U = mean(40, 50) = 45 goes with column 0, V = mean(203, 204) = 203.5 is rounded
  // to 204 for column 1, and column 2 keeps U 60.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(samples.as<uint16_t>()[i], expected[i]) << i;
}

// Only width and height vary; the rate 30000:1001, progressive frames, square pixels and 4:2:0
// JPEG-sited chroma are fixed.
TEST(Y4m, HeaderNamesSizeRateAndChroma) {
  EXPECT_EQ(y4mHeader(640, 480), "YUV4MPEG2 W640 H480 F30000:1001 Ip A1:1 C420jpeg\n");
}

TEST(Y4m, FrameHoldsFullLumaAndQuarterChroma) {
  const struct { int w, h; } sizes[] = {{640, 480}, {5, 3}, {1, 1}};
  for (const auto& s : sizes) {
    YuvFrame f{s.w, s.h, std::vector<uint8_t>(s.w * s.h, 7), std::vector<uint8_t>(s.w * s.h, 90),
               std::vector<uint8_t>(s.w * s.h, 160)};
    const auto bytes = y4mFrame(f);
    // Chroma planes round both halves up, so 5 x 3 gives 3 x 2 = 6 bytes per plane and 1 x 1 gives
    // one byte.
    const size_t chroma = static_cast<size_t>((s.w + 1) / 2) * ((s.h + 1) / 2);
    ASSERT_EQ(bytes.size(), 6 + f.y.size() + 2 * chroma) << s.w << "x" << s.h;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "FRAME\n");
    // The byte checks fix the order as a 6-byte FRAME marker, then the Y plane, then the Cb plane,
    // then the Cr plane last.
    EXPECT_EQ(bytes[6], 7);
    EXPECT_EQ(bytes[6 + f.y.size()], 90);
    EXPECT_EQ(bytes.back(), 160);
  }
}

TEST(Y4m, ChromaIsTheMeanOfEachBlock) {
  // 3 x 2: blocks {10, 20, 40, 50} -> 30 and the odd column {30, 60} -> 45.
  const auto bytes = y4mFrame(tinyFrame());
  // That is 6 marker bytes, 6 luma, 2 Cb and 2 Cr, so Cb sits at 12..13 and Cr at 14..15.
  ASSERT_EQ(bytes.size(), 6u + 6 + 2 + 2);
  EXPECT_EQ(bytes[12], 30);
  EXPECT_EQ(bytes[13], 45);
  EXPECT_EQ(bytes[14], 202);  // mean of 200, 201, 203, 204 = 202
  EXPECT_EQ(bytes[15], 204);  // mean of 202, 206
}

// Four 160 x 120 frames of a sphere with supersample 1 keep each renderScanFrame call small.
SynthScan smallScan() {
  SynthScan job;
  job.scan.frames = 4;
  job.scan.width = 160;
  job.scan.height = 120;
  job.object.kind = ObjectKind::Sphere;
  job.render.supersample = 1;
  return job;
}

TEST(StreamMessages, HeaderIsWhatTheCaptureStepForwards) {
  const pnt yuyv = streamHeader(smallScan(), SampleFormat::Yuyv);
  EXPECT_EQ(yuyv.child("eventType").rInt(), 0x1001);
  EXPECT_EQ(yuyv.child("dataX").rInt(), 160);
  EXPECT_EQ(yuyv.child("dataY").rInt(), 120);
  EXPECT_EQ(yuyv.child("dataFormat").rString(), "CPU::u_1x16");
  EXPECT_EQ(yuyv.child("VideoFormat").rString(), "YUYV16");
  // The capture mode follows the sample format: 3 for YUYV and 0 for luma. A luma header has no
  // VideoFormat key.
  EXPECT_EQ(yuyv.child("capture").child("mode").rInt(), 3);
  EXPECT_EQ(yuyv.child("synth").child("object").rString(), "sphere");

  const pnt luma = streamHeader(smallScan(), SampleFormat::Luma);
  EXPECT_FALSE(luma.has("VideoFormat"));
  EXPECT_EQ(luma.child("capture").child("mode").rInt(), 0);
  // Header, frame and end messages carry the event types 0x1001, 0x1005 and 0x1004.
  EXPECT_EQ(endMessage().child("eventType").rInt(), 0x1004);
}

TEST(StreamMessages, FrameCarriesSamplesAndTruth) {
  const SynthScan job = smallScan();
  const SynthFrame frame = renderScanFrame(job, 2);
  const pnt message = frameMessage(frame, SampleFormat::Luma);
  EXPECT_EQ(message.child("eventType").rInt(), 0x1005);
  const cArray& data = message.child("data").rCa();
  EXPECT_EQ(data.type, tUshort);
  EXPECT_EQ(data.nx, 160);
  EXPECT_EQ(data.ny, 120);
  // The frame's samples use the same +32768 luma encoding as frameSamples.
  EXPECT_EQ(data.as<uint16_t>()[77], frame.image.y[77] + 32768);

  const pnt& truth = message.child("truth");
  EXPECT_EQ(truth.child("frame").rInt(), 2);
  // In this four-frame scan, frame 2 gives a page azimuth of 180 degrees and frame 1 gives 90
  // degrees.
  EXPECT_FLOAT_EQ(truth.child("pageAzimuth").rFloat(), 180.0f);
  EXPECT_FLOAT_EQ(truth.child("translateZ").rFloat(), static_cast<float>(frame.truth.pose.translateZ));
  EXPECT_FLOAT_EQ(truth.child("scaleY").rFloat(), -1.0f);
  const cArray& corners = truth.child("corners").rCa();
  ASSERT_EQ(corners.type, tFloat);
  ASSERT_EQ(corners.nx, 2);
  ASSERT_EQ(corners.ny, 12);
  // The corners array is component x column x row (2 x 12 x 7), and the flat corner index is row *
  // 12 + column.
  ASSERT_EQ(corners.nz, 7);
  // Element (k, column 4, row 5), as in the detection's "resultOK".
  EXPECT_FLOAT_EQ(*static_cast<float*>(corners.at(1, 4, 5)), static_cast<float>(frame.truth.corners[5 * 12 + 4].y));
  const cArray& visible = truth.child("visible").rCa();
  ASSERT_EQ(visible.type, tUchar);
  // The visible array is 12 x 7 x 1 bytes holding 1 for a visible corner and 0 for a hidden one.
  EXPECT_EQ(*static_cast<uint8_t*>(visible.at(4, 5, 0)), frame.truth.visible[5 * 12 + 4] ? 1 : 0);
}

TEST(TruthMap, ReadsBackWhatWasWritten) {
  const FrameTruth truth = renderScanFrame(smallScan(), 1).truth;
  // The map stores floats, so each read-back value is compared with its float-cast original rather
  // than the double.
  const FrameTruth back = truthFromMap(truthMap(truth));
  EXPECT_EQ(back.frame, 1);
  EXPECT_FLOAT_EQ(back.pageAzimuth, 90.0f);
  EXPECT_FLOAT_EQ(back.pose.gamma, static_cast<float>(truth.pose.gamma));
  EXPECT_FLOAT_EQ(back.camera.z, static_cast<float>(truth.camera.z));
  for (int i = 0; i < kCornerCount; ++i) {
    EXPECT_FLOAT_EQ(back.corners[i].x, static_cast<float>(truth.corners[i].x)) << i;
    EXPECT_FLOAT_EQ(back.corners[i].y, static_cast<float>(truth.corners[i].y)) << i;
    EXPECT_EQ(back.visible[i], truth.visible[i]) << i;
  }
}

TEST(TruthMap, DamagedMapsRaiseInsteadOfReadingAstray) {
  const FrameTruth truth = renderScanFrame(smallScan(), 0).truth;
  const struct {
    const char* name;
    void (*damage)(const pnt&);
    const char* message;
  } cases[] = {
      {"missing key", [](const pnt& m) { m.remove("beta"); }, "[beta] not found"},
      {"float as int", [](const pnt& m) { m.remove("alpha"), m.addInt("alpha", 1); },
       "varitype::getv() type error! key \"alpha\" is a 32-bit integer, expected a 32-bit float"},
      {"corners not an array", [](const pnt& m) { m.remove("corners"), m.addFloat("corners", 1); },
       "varitype::getv() type error! key \"corners\" is a 32-bit float, expected an array"},
      {"corners short", [](const pnt& m) { m.remove("corners"), m.addArray("corners", cArray(tFloat, 2, 12, 6)); },
       "synth: truth array \"corners\" has the wrong shape"},
      {"corners of doubles",
       [](const pnt& m) { m.remove("corners"), m.addArray("corners", cArray(tDouble, 2, 12, 7)); },
       "synth: truth array \"corners\" has the wrong shape"},
      {"visible empty", [](const pnt& m) { m.remove("visible"), m.addArray("visible", cArray(tUchar, 0, 7, 1)); },
       "synth: truth array \"visible\" has the wrong shape"},
      {"NaN scalar", [](const pnt& m) { m.child("alpha").rFloat() = std::nanf(""); },
       "synth: truth \"alpha\" is not finite"},
      {"NaN visible corner",
       [](const pnt& m) {
         // Marking corner 5 visible comes first because float 11 is that corner's y component (2 x
         // 5 + 1). The expected message shows the NaN is reported for that corner.
         m.child("visible").rCa().as<uint8_t>()[5] = 1;
         m.child("corners").rCa().as<float>()[11] = std::nanf("");
       },
       "synth: truth corner 5 is not finite"},
  };
  for (const auto& c : cases) {
    // Each case damages its own new map, so one case's damage never carries into the next.
    const pnt map = truthMap(truth);
    c.damage(map);
    // The default text makes a case that throws nothing fail with a readable mismatch; only const
    // char* throws are caught.
    std::string message = "<nothing thrown>";
    try {
      truthFromMap(map);
    } catch (const char* m) {
      message = m;
    }
    EXPECT_EQ(message, c.message) << c.name;
  }
}

}  // namespace
}  // namespace synth

}  // namespace quorel
