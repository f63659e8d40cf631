/*
 * Tests a capture step that works by messages. An init header opens a source chosen through the
 * environment. Each data pull then yields one frame of 16-bit samples, passed to the next step.
 * When no frame is left, the pull itself is turned into the end. Known pictures are written as
 * small YUV4MPEG2 files, or the lavfi test source is used, and exact samples are compared. In mode
 * 3 the low byte holds luma and the high byte holds U at even x and V at odd x. In other modes
 * each sample is luma plus 32768.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "quorel/bio.h"
#include "quorel/diag.h"
#include "quorel/handles.h"
#include "scan/capture/capture_stream.h"
#include "scan/capture/cpu_capture.h"
#include "scan/capture_fixture.h"
#include "support/intern_records.h"
#include "support/thrown.h"

namespace quorel {

namespace {

// Keeps every message the step passes on.
class Collector : public cChain {
 public:
  // Header, frames and end all land here in the order the step sends them.
  void onEvent(const pnt& message) override { messages.push_back(message); }
  std::vector<pnt> messages;
};

// Without `mode` the capture namespace has no mode key, which the step treats as mode 0.
pnt captureHeader(int32_t dataX, int32_t dataY, int32_t countMax, std::optional<int32_t> mode) {
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", dataX);
  header.addInt("dataY", dataY);
  const pnt& capture = header.addNameSpace("capture", cNameSpace{});
  capture.addInt("count_max", countMax);
  if (mode) capture.addInt("mode", *mode);
  return header;
}

// One picture of a 4:2:0 video: Y at every pixel, U and V per 2 x 2 block.
struct Picture {
  int32_t width, height;
  std::function<uint8_t(int32_t x, int32_t y)> y;
  // Chroma depends only on the column, so every chroma row of the file repeats the same values.
  std::function<uint8_t(int32_t cx)> u, v;  // by chroma column; the same in every row
};

// A YUV4MPEG2 file of `count` copies of the picture.
void writeY4m(const std::string& path, const Picture& p, int count) {
  std::ofstream out(path, std::ios::binary);
  // Y4M stream header: size, 30000/1001 frame rate, progressive, square pixels and 4:2:0 chroma;
  // each picture follows a FRAME line.
  out << "YUV4MPEG2 W" << p.width << " H" << p.height << " F30000:1001 Ip A1:1 C420mpeg2\n";
  for (int frame = 0; frame < count; ++frame) {
    out << "FRAME\n";
    for (int32_t y = 0; y < p.height; ++y) {
      for (int32_t x = 0; x < p.width; ++x) out.put(static_cast<char>(p.y(x, y)));
    }
    // After the full Y plane come the U plane and then the V plane, each half as wide and half as
    // high.
    for (const auto* chroma : {&p.u, &p.v}) {
      for (int32_t cy = 0; cy < p.height / 2; ++cy) {
        for (int32_t cx = 0; cx < p.width / 2; ++cx) out.put(static_cast<char>((*chroma)(cx)));
      }
    }
  }
}

class CaptureTest : public CaptureFixture {
 protected:
  // lavfi generates the 640 x 480 test pattern itself, so no file is needed.
  static void useTestSource() { useSource("lavfi", "testsrc2=size=640x480:rate=30000/1001"); }
  // Runs init and pulls until the step marks the end (at most `maxPulls`);
  // returns the frames passed on.
  std::vector<pnt> pullAll(CpuCapture& capture, Collector& collector, const pnt& header, int maxPulls) {
    capture.setNext(&collector);
    capture.onEvent(header);
    for (int i = 0; i < maxPulls; ++i) {
      const pnt pull = makeMessage(DataMessage);
      capture.onEvent(pull);
      // The step rewrites the pull's eventType once it has no more frames. That same message is
      // then sent once more, and this is how an end message reaches the collector in the tests
      // below.
      if (pull.child("eventType").rInt() == EndMessage) {
        capture.onEvent(pull);
        break;
      }
    }
    std::vector<pnt> frames;
    // Header and end are dropped, so only delivered frames are returned.
    for (const pnt& m : collector.messages) {
      if (m.child("eventType").rInt() == DataMessage) frames.push_back(m);
    }
    return frames;
  }
};

TEST_F(CaptureTest, ModuleTypeStringsAndFactory) {
  EXPECT_STREQ(getTypeIncavcap(), "CPU::ANY");
  EXPECT_STREQ(getTypeOutcavcap(), "CPU::u_1x16");
  std::unique_ptr<cChain> step(create_cavcap());
  EXPECT_EQ(step->typeIn, "CPU::ANY");
  EXPECT_EQ(step->typeOut, "CPU::u_1x16");
}

TEST_F(CaptureTest, CountMaxDeliversThatManyFramesThenTheRequestBecomesTheEnd) {
  useTestSource();
  // A count_max of 0 gives no frames at all, yet the header and the end still pass.
  for (const int32_t countMax : {3, 0}) {
    SCOPED_TRACE(countMax);
    CpuCapture capture;
    Collector collector;
    const pnt header = captureHeader(640, 480, countMax, 3);
    const std::vector<pnt> frames = pullAll(capture, collector, header, 10);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(countMax));
    ASSERT_EQ(collector.messages.size(), frames.size() + 2) << "header, frames, end";
    EXPECT_TRUE(collector.messages.front().sameHolder(header));
    EXPECT_EQ(header.child("dataFormat").rString(), "CPU::u_1x16");
    EXPECT_EQ(header.child("VideoFormat").rString(), "YUYV16");
    EXPECT_EQ(collector.messages.back().child("eventType").rInt(), EndMessage);
    for (const pnt& frame : frames) {
      const cArray& data = frame.child("data").rCa();
      EXPECT_EQ(data.type, tUshort);
      EXPECT_EQ(data.nx, 640);
      EXPECT_EQ(data.ny, 480);
      EXPECT_EQ(data.nz, 1);
    }
  }
  // Checked once after both runs: the trace must start with the format, open and stream lines.
  EXPECT_EQ(diagnostics_.str().find("format ok all\nopen ok\nstream ok\n"), 0u) << diagnostics_.str().substr(0, 80);
}

TEST_F(CaptureTest, YuyvAndLumaSamplesOfKnownPixels) {
  // Luma (7x + 3y) mod 256 covers 0 to 255 in a known spot. U is 16 + 3cx and V is 240 - 5cx.
  const Picture picture{64, 48, [](int32_t x, int32_t y) { return static_cast<uint8_t>((7 * x + 3 * y) % 256); },
                        [](int32_t cx) { return static_cast<uint8_t>(16 + 3 * cx); },
                        [](int32_t cx) { return static_cast<uint8_t>(240 - 5 * cx); }};
  const std::string video = file("known.y4m");
  writeY4m(video, picture, 2);
  // An empty format with the written file as device reads that video.
  useSource("", video);
  // Mode 3, mode 0 and no mode at all; the last behaves like mode 0.
  for (const std::optional<int32_t> mode :
       {std::optional<int32_t>(3), std::optional<int32_t>(0), std::optional<int32_t>()}) {
    SCOPED_TRACE(mode.value_or(-1));
    CpuCapture capture;
    Collector collector;
    const pnt header = captureHeader(64, 48, 1, mode);
    const std::vector<pnt> frames = pullAll(capture, collector, header, 5);
    ASSERT_EQ(frames.size(), 1u);
    // Only mode 3 writes VideoFormat into the header.
    EXPECT_EQ(header.has("VideoFormat"), mode == 3);
    const cArray& data = frames[0].child("data").rCa();
    for (int32_t y = 0; y < 48; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        const uint16_t sample = *static_cast<const uint16_t*>(data.at(x, y, 0));
        const uint16_t luma = picture.y(x, y);
        const uint16_t chroma = x % 2 == 0 ? picture.u(x / 2) : picture.v(x / 2);
        // For example, in mode 3 at (3, 0): luma 21 and V(1) = 235 give 21 + 235 * 256 = 60181. In
        // mode 0 at (3, 0): 21 + 32768 = 32789.
        const uint16_t expected =
            mode == 3 ? static_cast<uint16_t>(luma | chroma << 8) : static_cast<uint16_t>(luma + 32768);
        ASSERT_EQ(sample, expected) << x << ", " << y;
      }
    }
    if (mode != 3) {
      // Y 0 at (0, 0) and Y 255 at (36, 1).
      EXPECT_EQ(*static_cast<const uint16_t*>(data.at(0, 0, 0)), 32768);
      // 7 * 36 + 3 * 1 = 255, so 32768 + 255 = 33023.
      EXPECT_EQ(*static_cast<const uint16_t*>(data.at(36, 1, 0)), 33023);
    }
  }
}

TEST_F(CaptureTest, ASmallerPictureIsScaledToTheFrameSize) {
  // A flat 320 x 240 picture must come out at 640 x 480. The tolerance of 1 absorbs rounding from
  // scaling.
  const Picture flat{320, 240, [](int32_t, int32_t) { return uint8_t{128}; }, [](int32_t) { return uint8_t{90}; },
                     [](int32_t) { return uint8_t{170}; }};
  const std::string video = file("small.y4m");
  writeY4m(video, flat, 1);
  useSource("", video);
  CpuCapture capture;
  Collector collector;
  const std::vector<pnt> frames = pullAll(capture, collector, captureHeader(640, 480, 5, 3), 5);
  // count_max allows 5 frames, but the source ends after its single picture.
  ASSERT_EQ(frames.size(), 1u) << "the file holds one picture";
  const cArray& data = frames[0].child("data").rCa();
  ASSERT_EQ(data.nx, 640);
  ASSERT_EQ(data.ny, 480);
  for (int32_t y = 0; y < 480; ++y) {
    for (int32_t x = 0; x < 640; ++x) {
      const uint16_t sample = *static_cast<const uint16_t*>(data.at(x, y, 0));
      ASSERT_NEAR(sample & 0xFF, 128, 1) << x << ", " << y;
      ASSERT_NEAR(sample >> 8, x % 2 == 0 ? 90 : 170, 1) << x << ", " << y;
    }
  }
}

TEST_F(CaptureTest, AGivenDataArrayIsFilledWhenItFitsAndReplacedWhenNot) {
  useTestSource();
  CpuCapture capture;
  Collector collector;
  capture.setNext(&collector);
  capture.onEvent(captureHeader(640, 480, 10, 0));
  // One matching shape, then one too small, one of the wrong type and one of the wrong depth.
  // Every case must yield a 640 x 480 x 1 ushort frame.
  const struct {
    int32_t type, nx, ny, nz;
  } given[] = {{tUshort, 640, 480, 1}, {tUshort, 16, 16, 1}, {tFloat, 640, 480, 1}, {tUshort, 640, 480, 2}};
  for (const auto& shape : given) {
    SCOPED_TRACE(shape.nx);
    const pnt pull = makeMessage(DataMessage);
    pull.addArray("data", cArray(shape.type, shape.nx, shape.ny, shape.nz));
    pull.addInt("marker", 7);
    capture.onEvent(pull);
    const pnt& frame = collector.messages.back();
    // The frame passed on is a new message that keeps the pull's other keys, such as marker.
    ASSERT_FALSE(frame.sameHolder(pull)) << "a copy is passed on";
    EXPECT_EQ(frame.child("marker").rInt(), 7);
    const cArray& data = frame.child("data").rCa();
    EXPECT_EQ(data.type, tUshort);
    EXPECT_EQ(data.nx, 640);
    EXPECT_EQ(data.ny, 480);
    EXPECT_EQ(data.nz, 1);
    // Mode 0 adds 32768 to luma, so any filled sample is at least 32768.
    EXPECT_GE(*data.as<uint16_t>(), 32768) << "filled with luma samples";
    EXPECT_EQ(pull.child("data").rCa().nx, shape.nx) << "the sender's message is left alone";
  }
}

TEST_F(CaptureTest, HeaderKeys) {
  useTestSource();
  {
    CpuCapture capture;
    const pnt header = captureHeader(640, 480, 1, std::nullopt);
    // A dataFormat already in the header is left as it is.
    header.addString("dataFormat", "CPU::ANY");
    capture.onEvent(header);
    EXPECT_EQ(header.child("dataFormat").rString(), "CPU::ANY");
    EXPECT_FALSE(header.has("VideoFormat"));
    EXPECT_EQ(capture.mode(), 0);
  }
  {
    CpuCapture capture;
    const pnt header = captureHeader(640, 480, 1, std::nullopt);
    // The mode is given as a string rather than an int.
    header.child("capture").addString("mode", "3");
    capture.onEvent(header);
    EXPECT_EQ(capture.mode(), 0) << "a mode that is no integer counts as 0";
  }
  {
    CpuCapture capture;
    const pnt header = captureHeader(640, 480, 1, 3);
    header.addString("VideoFormat", "other");
    // In mode 3 the step refuses to overwrite a VideoFormat the header already has.
    EXPECT_EQ(thrown([&] { capture.onEvent(header); }), "[VideoFormat] already found");
  }
  {
    CpuCapture capture;
    pnt header = makeMessage(InitMessage);
    header.addInt("dataX", 640);
    header.addInt("dataY", 480);
    // A header without the capture namespace is rejected.
    EXPECT_EQ(thrown([&] { capture.onEvent(header); }), "[capture] not found");
  }
}

TEST_F(CaptureTest, BadSourcesAndSizesRaiseAndALaterCaptureWorks) {
  const struct {
    const char* format;
    std::string device;
    int32_t dataX, dataY;
    const char* message;
  } rows[] = {
      {"video4linux2", "/dev/quorel-no-such-camera", 640, 480, "cannot open cap file"},
      {"", file("missing.y4m"), 640, 480, "cannot open cap file"},
      {"quorel-no-such-format", "x", 640, 480, "cannot open format"},
      {"lavfi", "testsrc2", 641, 480, "cannot open cap file: bad frame size 641 x 480"},
      {"lavfi", "testsrc2", -640, 480, "cannot open cap file: bad frame size -640 x 480"},
      {"lavfi", "testsrc2", 640, 1 << 20, "cannot open cap file: bad frame size 640 x 1048576"},
  };
  // Sizes are checked when the source opens: an odd width, a negative width and a height of 2^20
  // are each rejected with the size in the message.
  for (const auto& row : rows) {
    useSource(row.format, row.device);
    CpuCapture capture;
    EXPECT_EQ(thrown([&] { capture.onEvent(captureHeader(row.dataX, row.dataY, 1, 3)); }), row.message);
    // Pulling from a step that failed to open ends the stream.
    const pnt pull = makeMessage(DataMessage);
    // After a failed open, a pull is answered with the end rather than an error.
    capture.onEvent(pull);
    EXPECT_EQ(pull.child("eventType").rInt(), EndMessage);
  }
  // A file that exists but holds no video fails with the same message as a missing one.
  std::ofstream(file("garbage.y4m")) << "not a video at all";
  useSource("", file("garbage.y4m"));
  CpuCapture garbage;
  EXPECT_EQ(thrown([&] { garbage.onEvent(captureHeader(640, 480, 1, 3)); }), "cannot open cap file");

  useTestSource();
  CpuCapture capture;
  Collector collector;
  // After all those failures, a fresh step on a good source still delivers both requested frames.
  EXPECT_EQ(pullAll(capture, collector, captureHeader(640, 480, 2, 3), 5).size(), 2u);
}

TEST_F(CaptureTest, TheEndOfTheSourceEndsTheStreamAndReleaseIsIdempotent) {
  const Picture grey{32, 16, [](int32_t, int32_t) { return uint8_t{50}; }, [](int32_t) { return uint8_t{128}; },
                     [](int32_t) { return uint8_t{128}; }};
  writeY4m(file("two.y4m"), grey, 2);
  useSource("", file("two.y4m"));
  CpuCapture capture;
  Collector collector;
  // A count_max of -1 sets no limit here, so the file's two pictures bound the stream.
  EXPECT_EQ(pullAll(capture, collector, captureHeader(32, 16, -1, 0), 10).size(), 2u);
  // A second release after the first must do no harm.
  capture.release();
  capture.release();
  // A new header opens the source again.
  collector.messages.clear();
  // After release, a new header makes the same step read the file from its start.
  EXPECT_EQ(pullAll(capture, collector, captureHeader(32, 16, 1, 0), 10).size(), 1u);
}

TEST_F(CaptureTest, ACapturedStreamReadsBackAsHeaderFramesAndEnd) {
  const Picture picture{64, 32, [](int32_t x, int32_t y) { return static_cast<uint8_t>(x * 4 + y); },
                        [](int32_t cx) { return static_cast<uint8_t>(100 + cx); },
                        [](int32_t cx) { return static_cast<uint8_t>(150 - cx); }};
  writeY4m(file("scan.y4m"), picture, 3);
  useSource("", file("scan.y4m"));
  const std::string saved = file("scan.ns");
  // The returned 3 equals the number of pictures in the file.
  EXPECT_EQ(captureToStream(saved, {64, 32, 10, 3}), 3);

  const std::vector<pnt> records = readInternRecords(saved);
  // One init record, three frames and one end.
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].child("eventType").rInt(), InitMessage);
  EXPECT_EQ(records[0].child("VideoFormat").rString(), "YUYV16");
  EXPECT_EQ(records[4].child("eventType").rInt(), EndMessage);
  for (int i = 1; i <= 3; ++i) {
    const cArray& data = records[static_cast<std::size_t>(i)].child("data").rCa();
    ASSERT_EQ(data.nx, 64);
    ASSERT_EQ(data.ny, 32);
    for (int32_t y = 0; y < 32; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        const uint16_t sample = *static_cast<const uint16_t*>(data.at(x, y, 0));
        // Read back, each sample keeps the mode 3 layout: luma low and chroma high.
        ASSERT_EQ(sample & 0xFF, picture.y(x, y));
        ASSERT_EQ(sample >> 8, x % 2 == 0 ? picture.u(x / 2) : picture.v(x / 2));
      }
    }
  }
}

TEST_F(CaptureTest, AFailedCaptureKeepsThePreviousStreamFile) {
  const std::string saved = file("keep.ns");
  std::ofstream(saved, std::ios::binary) << "previous";
  useSource("video4linux2", "/dev/quorel-no-such-camera");
  // The open fails before anything is written, so the old content must survive.
  EXPECT_EQ(thrown([&] { captureToStream(saved, {}); }), "cannot open cap file");
  std::ifstream in(saved, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous");
}

}  // namespace

}  // namespace quorel
