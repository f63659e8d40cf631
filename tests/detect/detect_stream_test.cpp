#include "tools/detect_stream/detect_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "quorel/chain.h"
#include "quorel/intern.h"
#include "quorel/numbers.h"
#include "support/temp_dir.h"
#include "support/thrown.h"
#include "tests/detect/synth_views.h"
#include "tools/synth/synth_render.h"

namespace quorel {

namespace {

pnt header() {
  pnt h = makeMessage(InitMessage);
  h.addInt("dataX", 640);
  h.addInt("dataY", 480);
  return h;
}

const synth_views::View kView{.fov = 53, .pageAzimuth = 17};

// A frame of the page seen as kView, or of bare table; no truth.
pnt frame(bool board) {
  pnt f = makeMessage(DataMessage);
  if (board) {
    f.addArray("data", synth_views::messageOf(synth_views::frameOf(kView)).child("data").rCa());
  } else {
    const synth::SynthCamera table(640, 480, 53, 0.5, Imath::V3d(100, 80, 20), Imath::V3d(100, 100, 0));
    f.addArray("data", synth::frameSamples(synth::renderFrame(table, {}, {}, 0), synth::SampleFormat::Luma));
  }
  return f;
}

}  // namespace

TEST(DetectStreamTest, ReportsEveryFrameAndStopsAtTheEndRecord) {
  BIOBuffer stream;
  for (const pnt& record : {header(), frame(true), frame(false), makeMessage(EndMessage), frame(true)})
    record.write(stream);
  BIOM in(stream.bytes().data(), static_cast<int>(stream.bytes().size()));
  std::vector<FrameDetection> seen;
  const StreamSummary s = detectStream(in, "stream.ns", BoardSize{}, [&](const FrameDetection& f) { seen.push_back(f); });
  ASSERT_EQ(s.frames, 2);  // the frame after the end record is not read
  EXPECT_TRUE(s.warnings.empty());
  EXPECT_EQ(s.accepted, 1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].accepted);
  // The same pose as the truth, up to the equivalent scaleX -1, alpha + pi form.
  const CameraPose truth = synth_views::cameraOf(kView).detectionPose();
  const double turn = seen[0].detection.pose.scaleX == truth.scaleX ? 0 : kPi;
  EXPECT_NEAR(std::remainder(seen[0].detection.pose.alpha - truth.alpha - turn, 2 * kPi), 0, 0.01);
  EXPECT_NEAR(seen[0].detection.pose.beta, truth.beta, 0.01);
  EXPECT_FALSE(seen[0].truthError.has_value());  // the frame carries no truth
  EXPECT_LT(seen[0].detection.res, 0.5f);
  EXPECT_FALSE(seen[1].accepted);
  EXPECT_GT(s.p95Milliseconds, 0);
  EXPECT_GE(s.p95Milliseconds, s.meanMilliseconds * 0.5);
}

TEST(DetectStreamTest, FramesWithTruthAreMeasuredAgainstIt) {
  // A small stream as quorel-tool synth writes it: header, frames with
  // "truth", end; plus one frame whose truth is moved by 3 px.
  synth::SynthScan job = synth_views::scanOf(kView);
  job.scan.frames = 3;
  job.scan.turn = 30;
  BIOBuffer stream;
  synth::streamHeader(job, synth::SampleFormat::Luma).write(stream);
  for (int i = 0; i < job.scan.frames; ++i) {
    synth::SynthFrame f = synth::renderScanFrame(job, i);
    if (i == 2)
      for (Imath::V2d& corner : f.truth.corners) corner.x += 3;
    synth::frameMessage(f, synth::SampleFormat::Luma).write(stream);
  }
  synth::endMessage().write(stream);
  BIOM in(stream.bytes().data(), static_cast<int>(stream.bytes().size()));
  std::vector<FrameDetection> seen;
  const StreamSummary s = detectStream(in, "stream.ns", BoardSize{}, [&](const FrameDetection& f) { seen.push_back(f); });
  ASSERT_EQ(s.frames, 3);
  ASSERT_EQ(s.accepted, 3) << seen[0].failure;
  EXPECT_EQ(s.measured, 3);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(seen[i].truthError.has_value()) << i;
    EXPECT_EQ(seen[i].truthError->corners, synth::kCornerCount) << i;
    EXPECT_LT(seen[i].truthError->rmsPixels, 0.5) << i;
    EXPECT_LE(seen[i].truthError->rmsPixels, seen[i].truthError->maxPixels) << i;
    EXPECT_LT(seen[i].truthError->azimuthDegrees, 0.5) << i;
  }
  ASSERT_TRUE(seen[2].truthError.has_value());
  EXPECT_NEAR(seen[2].truthError->rmsPixels, 3, 0.5);
  EXPECT_NEAR(s.maxRmsPixels, seen[2].truthError->rmsPixels, 1e-9);
  EXPECT_NEAR(s.meanRmsPixels,
              (seen[0].truthError->rmsPixels + seen[1].truthError->rmsPixels + seen[2].truthError->rmsPixels) / 3,
              1e-9);
  EXPECT_GE(s.maxAzimuthDegrees, s.meanAzimuthDegrees);
}

// Every damage a user's file can hold is told with the file, the record and,
// where there is one, the key. A damaged frame is passed over and the good
// frames around it keep their results; a record that cannot be read or is
// no message ends the read with the frames before it; a file whose stream
// never starts is no frame stream.
TEST(DetectStreamTest, DamagedStreamsAreReadPastAndNamed) {
  pnt small = makeMessage(DataMessage);
  small.addArray("data", cArray(tUshort, 10, 10, 1));
  pnt textWidth = makeMessage(InitMessage);
  textWidth.addString("dataX", "640");
  textWidth.addInt("dataY", 480);
  pnt noHeight = makeMessage(InitMessage);
  noHeight.addInt("dataX", 640);
  pnt wide = header();
  wide.child("dataX").rInt() = 4097;
  pnt textData = makeMessage(DataMessage);
  textData.addString("data", "samples");
  pnt mapData = makeMessage(DataMessage);
  mapData.addNameSpace("data", cNameSpace{});
  const pnt noData = makeMessage(DataMessage);
  pnt floatType = pnt::make(tNameSpace);
  floatType.addFloat("eventType", 4101.0f);
  const pnt board = frame(true), table = frame(false), end = makeMessage(EndMessage);
  pnt textTruth = frame(true);
  textTruth.addString("truth", "none");

  struct Case {
    std::vector<pnt> records;
    int cutBytes;               // taken off the end of the file
    std::vector<int> detected;  // the frames reported, by their number in the file
    std::string warning;        // after "warning: scan.ns: "
  };
  const std::string typeError = "varitype::getv() type error! key ";
  const std::string skipped = " (1 of 3 frames skipped)";
  const Case cases[] = {
      {{header(), board, small, table, end},
       0,
       {0, 2},
       "frame 1: frame skipped: CpuDet: \"data\" is not a 640 x 480 array of 16-bit samples" + skipped},
      {{header(), board, textData, table, end},
       0,
       {0, 2},
       "frame 1: frame skipped: " + typeError + "\"data\" is a string, expected an array" + skipped},
      {{header(), board, mapData, table, end},
       0,
       {0, 2},
       "frame 1: frame skipped: " + typeError + "\"data\" is a map, expected an array" + skipped},
      {{header(), board, noData, table, end}, 0, {0, 2}, "frame 1: frame skipped: [data] not found" + skipped},
      {{header(), board, textTruth, table, end},
       0,
       {0, 2},
       "frame 1: frame skipped: \"truth\": varitype::getv() type error!" + skipped},
      {{table, header(), board, end},
       0,
       {1},
       "frame 0: skipped: it comes before the stream header (1 of 2 frames skipped)"},
      {{header(), board, table}, 1000, {0}, "record 2: Read Error (reading stopped there, after 1 frames)"},
      {{header(), board, floatType, table, end},
       0,
       {0},
       "record 2: " + typeError + "\"eventType\" is a 32-bit float, expected a 32-bit integer" +
           " (reading stopped there, after 1 frames)"},
      {{textWidth, board, end},
       0,
       {},
       "header: " + typeError + "\"dataX\" is a string, expected a 32-bit integer" +
           " (reading stopped there, after 0 frames)"},
      {{noHeight, board, end}, 0, {}, "header: [dataY] not found (reading stopped there, after 0 frames)"},
      {{wide, board, end}, 0, {}, "header: frame size 4097 x 480 outside 2..4096 (reading stopped there, after 0 frames)"},
      {{header(), board}, 0, {0}, "no end record after 1 frames: the file may be cut short"},
  };
  for (const Case& c : cases) {
    BIOBuffer stream;
    for (const pnt& record : c.records) record.write(stream);
    BIOM in(stream.bytes().data(), static_cast<int>(stream.bytes().size()) - c.cutBytes);
    std::vector<FrameDetection> seen;
    const StreamSummary s =
        detectStream(in, "scan.ns", BoardSize{}, [&](const FrameDetection& f) { seen.push_back(f); });
    EXPECT_EQ(s.warnings, std::vector<std::string>{"warning: scan.ns: " + c.warning});
    std::vector<int> detected;
    for (const FrameDetection& f : seen) detected.push_back(f.index);
    EXPECT_EQ(detected, c.detected) << c.warning;
    EXPECT_EQ(s.frames, static_cast<int>(c.detected.size())) << c.warning;
    // The board frame keeps its pose whatever came after it.
    if (!seen.empty()) {
      EXPECT_TRUE(seen[0].accepted) << c.warning;
    }
  }
  // A file whose first record is cut or is no message holds no stream.
  const struct {
    pnt record;
    int cutBytes;
    std::string message;
  } notStreams[] = {
      {header(), 5, "record 0: end of file"},
      {floatType, 0, "record 0: " + typeError + "\"eventType\" is a 32-bit float, expected a 32-bit integer"},
  };
  for (const auto& c : notStreams) {
    BIOBuffer stream;
    c.record.write(stream);
    BIOM in(stream.bytes().data(), static_cast<int>(stream.bytes().size()) - c.cutBytes);
    EXPECT_EQ(thrown([&] { detectStream(in, "scan.ns", BoardSize{}, [](const FrameDetection&) {}); }),
              "scan.ns: " + c.message);
  }
}

// A model given where a stream belongs is named as a model.
TEST(DetectStreamTest, AModelFileIsNotAFrameStream) {
  TempDir dir;
  pnt model = pnt::make(tNameSpace);
  model.addNsa("meshes", cNameSpaceArray{});
  saveIntern(dir.file("sphere.ns"), model);
  const struct {
    std::string path, format;
  } models[] = {{dir.file("sphere.ns"), "intern tree"},
                {std::string(QUOREL_TEST_DATA) + "/mesh/exporter_cube.x", ".x"}};
  for (const auto& file : models) {
    BIOfs in(file.path, false);
    EXPECT_EQ(thrown([&] { detectStream(in, file.path, BoardSize{}, [](const FrameDetection&) {}); }),
              file.path + " is a model (" + file.format + "), not a frame stream");
  }
}

// The detection replaces whatever "detection" a frame brings, of any type.
TEST(DetectStreamTest, AStaleDetectionOfAnyTypeIsReplaced) {
  pnt stale = frame(false);
  stale.addString("detection", "found");
  BIOBuffer stream;
  for (const pnt& record : {header(), stale}) record.write(stream);
  BIOM in(stream.bytes().data(), static_cast<int>(stream.bytes().size()));
  std::vector<FrameDetection> seen;
  const StreamSummary s = detectStream(in, "scan.ns", BoardSize{}, [&](const FrameDetection& f) { seen.push_back(f); });
  EXPECT_EQ(s.frames, 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].accepted);
}

}  // namespace quorel
