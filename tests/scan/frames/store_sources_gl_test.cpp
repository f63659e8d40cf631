// The frame store's sources, bins and saves on a real GL context.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fstream>
#include <limits>

#include "quorel/chain.h"
#include "quorel/settings.h"
#include "scan/capture/cpu_capture.h"
#include "scan/store_fixture.h"
#include "support/intern_records.h"
#include "support/thrown.h"
#include "tools/synth/scan_files.h"

namespace quorel {

namespace {

using StoreSources = StoreTest;

TEST_F(StoreSources, ASavedStreamIsReadFourRecordsAPump) {
  const std::string path = dir_.file("ten.ns");
  writeStream(path, orbitStream(10, 30, true));
  storage_->startSource(path);
  for (int pump = 1; pump <= 3; ++pump) {
    EXPECT_TRUE(storage_->pumpSource(false)) << pump;
    EXPECT_EQ(storage_->storedFrames(), std::min(10, 4 * pump - 1)) << pump;
    // The end record comes with the third pump and reports the stream done, for the build to follow.
    EXPECT_EQ(events_.count(ScanStage::Stream), pump == 3 ? 1 : 0) << pump;
    EXPECT_EQ(storage_->streaming(), pump < 3) << pump;
  }
  EXPECT_FALSE(storage_->pumpSource(false));  // its first read meets the end of the file
  EXPECT_FALSE(storage_->intake().readingFile());
  EXPECT_EQ(events_.count(ScanStage::Stream), 1);
  EXPECT_FALSE(storage_->pumpSource(false));  // no source any more
  EXPECT_EQ(storage_->storedFrames(), 10);
  EXPECT_EQ(storage_->intake().bins().usedBins(), 10);
  EXPECT_EQ(events_.sliderValues, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(StoreSources, SaveRawThenReplayGivesTheSameRecords) {
  const std::string first = dir_.file("first.ns"), second = dir_.file("second.ns");
  writeStream(first, orbitStream(6, 50, true));
  storage_->startSource(first);
  pumpAll();
  storage_->saveRaw(second);
  EXPECT_EQ(readWholeFile(second), readWholeFile(first));

  // Replayed, the saved stream stores the same frames again.
  storage_->startSource(second);
  pumpAll();
  EXPECT_EQ(storage_->storedFrames(), 6);
  EXPECT_EQ(events_.count(ScanStage::Stream), 2);
}

TEST_F(StoreSources, SaveRawBeforeAnyStreamWritesEmptyHeaderAndEnd) {
  const std::string path = dir_.file("empty.ns");
  storage_->saveRaw(path);
  const std::vector<pnt> records = readInternRecords(path);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].rNs().empty());
  EXPECT_TRUE(records[1].rNs().empty());
}

// The end is made up when the file lacks it, also for a second file after
// one that had its end (an earlier end message must not stand in for it).
TEST_F(StoreSources, AFileWithoutItsEndStillEndsAndQueuesTheBuild) {
  const std::string complete = dir_.file("complete.ns"), cut = dir_.file("cut.ns");
  writeStream(complete, orbitStream(3, 40, true));
  writeStream(cut, orbitStream(5, 40, false));
  storage_->startSource(complete);
  pumpAll();
  ASSERT_EQ(events_.count(ScanStage::Stream), 1);
  storage_->startSource(cut);
  EXPECT_EQ(pumpAll(), 1);
  EXPECT_EQ(events_.count(ScanStage::Stream), 2);
  EXPECT_FALSE(storage_->busy());
  EXPECT_EQ(eventTypeOf(storage_->intake().endInfo()), 0x1004);
  EXPECT_EQ(storage_->storedFrames(), 5);
}

// Esc while a file streams ends it there as its end record would: the frames
// read so far stay, the build is queued and can run.
TEST_F(StoreSources, StopEndsAFileStreamKeepingItsFrames) {
  const std::string path = dir_.file("twelve.ns");
  writeStream(path, orbitStream(12, 25, true));
  storage_->startSource(path);
  ASSERT_TRUE(storage_->pumpSource(false));
  EXPECT_TRUE(storage_->busy());
  EXPECT_FALSE(storage_->pumpSource(true));
  EXPECT_FALSE(storage_->busy());
  EXPECT_FALSE(storage_->intake().readingFile());
  EXPECT_EQ(storage_->storedFrames(), 3);
  EXPECT_EQ(storage_->intake().bins().usedBins(), 3);
  EXPECT_EQ(events_.count(ScanStage::Stream), 1);
  EXPECT_EQ(eventTypeOf(storage_->intake().endInfo()), 0x1004);
  storage_->buildVolume();
  EXPECT_EQ(events_.count(ScanStage::Volume), 1) << trace_.str();
}

// Two saved streams one after the other: the file's stream ends at its
// first end, whose build is queued once; the rest is not read.
TEST_F(StoreSources, AFileEndsAtItsFirstEndRecord) {
  const std::string path = dir_.file("two.ns");
  std::vector<pnt> records = orbitStream(3, 40, true);
  for (const pnt& record : orbitStream(5, 20, true)) records.push_back(record);
  writeStream(path, records);
  storage_->startSource(path);
  pumpAll();
  EXPECT_EQ(storage_->storedFrames(), 3);
  EXPECT_EQ(events_.count(ScanStage::Stream), 1);
  EXPECT_FALSE(storage_->busy());
  EXPECT_FALSE(storage_->intake().readingFile());
  EXPECT_NE(trace_.str().find(path + ": the records after the end of its stream are not read"), std::string::npos);
}

// Resident memory of this process, megabytes.
double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A long stream replaced by a short one gives its memory back: the window
// kept the 1.25 GB of a 1,500-frame stream after a 36-frame one.
TEST_F(StoreSources, AShortStreamAfterALongOneDoesNotKeepItsMemory) {
  const double before = residentMegabytes();
  storage_->onEvent(lumaHeader(640, 480));
  for (int i = 0; i < 250; ++i)  // 250 frames of 600 KB in distinct bins
    storage_->onEvent(frameWith(640, 480, detectionOf(orbitCamera(i * 1.44, 640, 480))));
  storage_->onEvent(makeMessage(0x1004));
  ASSERT_EQ(storage_->storedFrames(), 250);
  const double longStream = residentMegabytes();
  EXPECT_GT(longStream - before, 100.0);
  for (const pnt& record : orbitStream(36, 10, true)) storage_->onEvent(record);
  EXPECT_EQ(storage_->storedFrames(), 36);
  const double shortStream = residentMegabytes();
  EXPECT_LT(shortStream - before, 30.0) << "before " << before << " MB, long " << longStream << " MB";
}

// A file of which no frame could be stored says so, and why: the file, the
// record and, where there is one, the key; the damage is also traced.
TEST_F(StoreSources, AFileWithoutReadableFramesRaisesNoImagesAndSaysWhy) {
  const pnt detection = detectionOf(orbitCamera(0, 64, 48));
  pnt textWidth = lumaHeader(64, 48);
  textWidth.remove("dataX");
  textWidth.addString("dataX", "64");
  pnt textData = makeMessage(0x1005);
  textData.addString("data", "samples");
  pnt textDetection = frameWith(64, 48, pnt());
  textDetection.addString("detection", "found");
  pnt noAngle = frameWith(64, 48, detection);
  noAngle.child("detection").remove("angle");
  pnt floatType = frameWith(64, 48, detection);
  floatType.remove("eventType");
  floatType.addFloat("eventType", 4101.0f);
  pnt model = pnt::make(tNameSpace);
  model.addNsa("meshes", cNameSpaceArray{});
  const pnt end = makeMessage(0x1004);

  struct Case {
    const char* file;
    std::vector<pnt> records;
    std::string why;  // after "No images Error: " and the path
  };
  const std::string typeError = "varitype::getv() type error! key ";
  const Case cases[] = {
      {"header.ns", {lumaHeader(64, 48)}, ": it holds no frames"},
      {"frames.ns", {frameWith(64, 48, detection), end}, ": frame 0: skipped: it comes before the stream header"},
      {"empty.ns", {}, ": it holds no stream header"},
      {"small.ns",
       {lumaHeader(64, 48), frameWith(32, 48, detectionOf(orbitCamera(0, 32, 48))), end},
       ": frame 0: frame skipped: \"data\" is 32 x 48 x 1 of type 4, not 16-bit 64 x 48"},
      {"width.ns",
       {textWidth, frameWith(64, 48, detection), end},
       ": header: " + typeError + "\"dataX\" is a string, expected a 32-bit integer"},
      {"data.ns", {lumaHeader(64, 48), textData, end}, ": frame 0: frame skipped: \"data\" is not an array"},
      {"detection.ns",
       {lumaHeader(64, 48), frameWith(64, 48, pnt()), textDetection, end},
       ": frame 1: frame skipped: \"detection\" is not a map"},
      {"angle.ns",
       {lumaHeader(64, 48), noAngle, end},
       ": frame 0: frame skipped: \"detection\" has no float \"angle\""},
      {"type.ns",
       {lumaHeader(64, 48), floatType, end},
       ": record 1: " + typeError + "\"eventType\" is a 32-bit float, expected a 32-bit integer"},
      {"sphere.ns", {model}, " is a model (intern tree), not a frame stream"},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.file(c.file);
    writeStream(path, c.records);
    storage_->startSource(path);
    testing::internal::CaptureStderr();
    const std::string message = thrown([&] {
      while (storage_->pumpSource(false)) {
      }
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Image Read Error\n") << path;
    EXPECT_EQ(message, "No images Error: " + path + c.why);
    EXPECT_FALSE(storage_->busy()) << path;
    if (c.why.starts_with(": frame") || c.why.starts_with(": header") || c.why.starts_with(": record")) {
      EXPECT_NE(trace_.str().find(path + c.why + "\n"), std::string::npos) << trace_.str();
    }
  }
}

// Damage after stored frames ends the file there; the frames stay and the
// first damage is kept for the caller to report.
TEST_F(StoreSources, DamageAfterStoredFramesIsKeptWithItsPlace) {
  std::vector<pnt> records = orbitStream(3, 40, false);
  pnt textData = makeMessage(0x1005);
  textData.addString("data", "samples");
  records.push_back(textData);
  const std::string path = dir_.file("damaged.ns");
  writeStream(path, records);
  // A truncated file: the last record is cut short.
  const std::string cut = dir_.file("cut.ns");
  const std::string whole = readWholeFile(path);
  writeStream(cut, orbitStream(3, 40, false));
  {
    std::ofstream out(cut, std::ios::binary | std::ios::app);
    out << whole.substr(readWholeFile(cut).size(), 9);
  }
  const struct {
    std::string path, problem;
  } cases[] = {
      {path, path + ": frame 3: frame skipped: \"data\" is not an array"},
      {cut, cut + ": record 4: end of file"},
  };
  for (const auto& c : cases) {
    storage_->startSource(c.path);
    pumpAll();
    EXPECT_EQ(storage_->storedFrames(), 3) << c.path;
    EXPECT_EQ(storage_->intake().sourceProblem(), c.problem);
    EXPECT_FALSE(storage_->busy());
  }
  // A new source starts without the old damage.
  storage_->startSource(dir_.file("damaged.ns"));
  EXPECT_TRUE(storage_->intake().sourceProblem().empty());
}

// Skipped frames and a cut file used to pass with the first damage alone:
// the end of the read tells how many frames were passed over and whether
// the reading stopped early, a line each; a clean file and a stop by the
// user tell nothing.
TEST_F(StoreSources, TheEndOfAReadCountsWhatItPassedOver) {
  pnt textData = makeMessage(0x1005);
  textData.addString("data", "samples");
  const std::vector<pnt> stream = orbitStream(3, 40, true);  // header, 3 frames, end
  const std::string whole = dir_.file("whole.ns");
  writeStream(whole, stream);
  writeStream(dir_.file("header.ns"), {stream[0]});
  // The first bytes of a frame record: a file that ends with them is cut
  // inside that record.
  const std::string frameStart = readWholeFile(whole).substr(readWholeFile(dir_.file("header.ns")).size(), 9);
  struct Case {
    const char* file;
    std::vector<pnt> records;
    bool cut;  // ends with frameStart
    int stored, skipped;
    std::vector<std::string> warnings;  // after the file's path
  };
  const Case cases[] = {
      {"clean.ns", stream, false, 3, 0, {}},
      {"skipped.ns",
       {stream[0], stream[1], textData, stream[2], textData, stream[3], stream[4]},
       false,
       3,
       2,
       {": frame 1: frame skipped: \"data\" is not an array (2 of 5 frames skipped)"}},
      {"before.ns",
       {stream[1], stream[0], stream[2], stream[3], stream[4]},
       false,
       2,
       1,
       {": frame 0: skipped: it comes before the stream header (1 of 3 frames skipped)"}},
      {"cut.ns",
       {stream[0], stream[1], stream[2], stream[3]},
       true,
       3,
       0,
       {": record 4: end of file (reading stopped there, after 3 frames)"}},
      {"no-end.ns",
       {stream[0], stream[1], stream[2], stream[3]},
       false,
       3,
       0,
       {": no end record after 3 frames: the file may be cut short"}},
      {"both.ns",
       {stream[0], stream[1], textData, stream[2]},
       true,
       2,
       1,
       {": frame 1: frame skipped: \"data\" is not an array (1 of 3 frames skipped)",
        ": record 4: end of file (reading stopped there, after 3 frames)"}},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.file(c.file);
    writeStream(path, c.records);
    if (c.cut) std::ofstream(path, std::ios::binary | std::ios::app) << frameStart;
    trace_.str("");
    storage_->startSource(path);
    pumpAll();
    EXPECT_EQ(storage_->storedFrames(), c.stored) << c.file;
    EXPECT_EQ(storage_->intake().skippedFrames(), c.skipped) << c.file;
    std::vector<std::string> expected;
    for (const std::string& line : c.warnings) expected.push_back("warning: " + path + line);
    EXPECT_EQ(storage_->intake().readWarnings(), expected) << c.file;
    for (const std::string& line : expected)  // the window's trace shows them too
      EXPECT_NE(trace_.str().find(line + "\n"), std::string::npos) << trace_.str();
  }
  // Stopped by the user before its end: nothing was passed over.
  storage_->startSource(whole);
  ASSERT_TRUE(storage_->pumpSource(false));
  EXPECT_FALSE(storage_->pumpSource(true));
  EXPECT_TRUE(storage_->intake().readWarnings().empty());
}

// Frames of a file without its own header would join the stream read
// before: they are skipped, that stream stays whole and is not built again.
TEST_F(StoreSources, AFileWithoutItsOwnHeaderDoesNotJoinThePreviousStream) {
  const std::string good = dir_.file("good.ns"), headless = dir_.file("headless.ns");
  writeStream(good, orbitStream(3, 40, true));
  std::vector<pnt> frames = orbitStream(2, 100, true);
  frames.erase(frames.begin());  // the header
  writeStream(headless, frames);
  storage_->startSource(good);
  pumpAll();
  ASSERT_EQ(storage_->storedFrames(), 3);
  ASSERT_EQ(events_.count(ScanStage::Stream), 1);

  storage_->startSource(headless);
  testing::internal::CaptureStderr();
  const std::string message = thrown([&] { pumpAll(); });
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(message, "No images Error: " + headless + ": frame 0: skipped: it comes before the stream header");
  EXPECT_EQ(storage_->storedFrames(), 3);
  EXPECT_EQ(storage_->intake().bins().usedBins(), 3);
  EXPECT_EQ(events_.count(ScanStage::Stream), 1);
  EXPECT_FALSE(storage_->busy());
}

// A header the store refuses ends the file and leaves no half-made stream
// behind; the store refuses every size the detection would.
TEST_F(StoreSources, ABadHeaderEndsTheFile) {
  const std::string good = dir_.file("good.ns");
  writeStream(good, orbitStream(3, 40, true));
  for (const int32_t width : {20000, 4097}) {
    storage_->startSource(good);
    pumpAll();
    ASSERT_EQ(storage_->storedFrames(), 3);
    const std::string path = dir_.file("huge.ns");
    writeStream(path, {lumaHeader(width, 48), frameWith(width, 48, detectionOf(orbitCamera(0, width, 48)))});
    storage_->startSource(path);
    const std::string refusal = "frame size " + std::to_string(width) + " x 48 outside 2..4096";
    EXPECT_EQ(thrown([&] { storage_->pumpSource(false); }), "No images Error: " + path + ": header: " + refusal)
        << width;
    EXPECT_EQ(storage_->view().frameTexture(), nullptr) << width;
    EXPECT_FALSE(storage_->intake().hasDetector()) << width;
    storage_->processFrame(0);  // the slider finds nothing to show
    storage_->setViewSize(100, 100);
    storage_->paint();
    EXPECT_FALSE(storage_->busy());
  }
  // The widest frame is taken by the store and its detection alike.
  const std::string widest = dir_.file("widest.ns");
  writeStream(widest, {lumaHeader(4096, 48), frameWith(4096, 48, detectionOf(orbitCamera(0, 4096, 48)))});
  storage_->startSource(widest);
  pumpAll();
  EXPECT_EQ(storage_->intake().shape().width, 4096);
  EXPECT_EQ(storage_->storedFrames(), 1);
  EXPECT_TRUE(storage_->intake().sourceProblem().empty()) << storage_->intake().sourceProblem();
}

TEST_F(StoreSources, TheNinthFrameOfABinIsNotStoredButMovesTheSlider) {
  storage_->onEvent(lumaHeader(64, 48));
  const pnt detection = detectionOf(orbitCamera(10, 64, 48));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(storage_->addFrame(frameWith(64, 48, detection)), i < 8) << i;
  EXPECT_EQ(storage_->storedFrames(), 8);
  EXPECT_EQ(storage_->currentFrame(), 7);
  EXPECT_EQ(events_.sliderValues, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(storage_->intake().bins().usedBins(), 1);
}

// A lens that is not finite, or far beyond any lens, made the volume flat:
// such a frame is not binned.
TEST_F(StoreSources, AFrameWhoseLensIsNoLensIsNotBinned) {
  storage_->onEvent(lumaHeader(64, 48));
  const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f,
                          -3e38f};
  for (const char* key : {"centerX", "centerY", "centerFact"})
    for (const float value : values) {
      pnt detection = detectionOf(orbitCamera(10, 64, 48));
      detection.child(key).rFloat() = value;
      EXPECT_FALSE(storage_->addFrame(frameWith(64, 48, detection))) << key << " " << value;
    }
  EXPECT_EQ(storage_->storedFrames(), 0);
  EXPECT_TRUE(storage_->addFrame(frameWith(64, 48, detectionOf(orbitCamera(10, 64, 48)))));
}

TEST_F(StoreSources, ANonFinitePoseIsNotBinned) {
  storage_->onEvent(lumaHeader(64, 48));
  for (const char* key : {"alpha", "translateZ", "angle"}) {
    pnt detection = detectionOf(orbitCamera(10, 64, 48));
    detection.child(key).rFloat() = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(storage_->addFrame(frameWith(64, 48, detection))) << key;
  }
  EXPECT_EQ(storage_->storedFrames(), 0);
  storage_->setSettings(storeSettings(0));
  storage_->buildVolume();
  storage_->onEvent(frameWith(64, 48, detectionOf(orbitCamera(10, 64, 48))));
  EXPECT_EQ(storage_->storedFrames(), 1);  // binned with the size read at construction
  storage_->onEvent(makeMessage(0x1004));
  EXPECT_EQ(thrown([&] { storage_->buildVolume(); }), "ImageStorage: bad cube size 0");
  EXPECT_FALSE(storage_->busy());
}

TEST_F(StoreSources, StartingASourceReleasesTheRunningOne) {
  const std::string first = dir_.file("first.ns"), second = dir_.file("second.ns");
  writeStream(first, orbitStream(10, 30, true));
  writeStream(second, orbitStream(3, 30, true));
  storage_->startSource(first);
  ASSERT_TRUE(storage_->pumpSource(false));
  ASSERT_TRUE(storage_->streaming());
  storage_->startSource(second);
  EXPECT_FALSE(storage_->streaming());
  pumpAll();
  EXPECT_EQ(storage_->storedFrames(), 3);

  // The camera (a test pattern here) is closed when a file starts.
  setenv("QUOREL_CAPTURE_FORMAT", "lavfi", 1);
  setenv("QUOREL_CAPTURE_DEVICE", "testsrc2=size=640x480:rate=30000/1001", 1);
  storage_->startSource(std::nullopt);
  ASSERT_TRUE(storage_->intake().capturing()) << trace_.str();
  EXPECT_TRUE(storage_->pumpSource(false));
  storage_->startSource(second);
  EXPECT_FALSE(storage_->intake().capturing());
  EXPECT_FALSE(storage_->busy());
  pumpAll();
  EXPECT_EQ(storage_->storedFrames(), 3);
  unsetenv("QUOREL_CAPTURE_FORMAT");
  unsetenv("QUOREL_CAPTURE_DEVICE");
}

// A failure while pumping the camera ends the stream as Stop does: the end
// reaches the store, the build is queued and nothing stays busy.
TEST_F(StoreSources, ACameraErrorEndsTheStreamAndQueuesTheBuild) {
  synth::SynthScan job;
  job.scan.frames = 12;
  job.scan.turn = 60;
  job.render.supersample = 1;
  synth::writeVideo(job, dir_.file("scan.y4m"), dir_.file("truth.ns"));
  setenv("QUOREL_CAPTURE_FORMAT", "", 1);
  setenv("QUOREL_CAPTURE_DEVICE", dir_.file("scan.y4m").c_str(), 1);
  storage_->startSource(std::nullopt);
  unsetenv("QUOREL_CAPTURE_FORMAT");
  unsetenv("QUOREL_CAPTURE_DEVICE");
  ASSERT_TRUE(storage_->intake().capturing()) << trace_.str();
  events_.failSlider = "slider gone";  // thrown when the first detected frame is stored
  bool more = true;
  for (int pump = 0; more && pump < 4; ++pump) more = storage_->pumpSource(false);
  EXPECT_FALSE(more);
  EXPECT_NE(trace_.str().find("error11 slider gone"), std::string::npos);
  EXPECT_FALSE(storage_->intake().capturing());
  EXPECT_FALSE(storage_->busy());
  EXPECT_EQ(events_.count(ScanStage::Stream), 1);
}

TEST_F(StoreSources, StopEndsACaptureAtOnce) {
  setenv("QUOREL_CAPTURE_FORMAT", "lavfi", 1);
  setenv("QUOREL_CAPTURE_DEVICE", "testsrc2=size=640x480:rate=30000/1001", 1);
  storage_->startSource(std::nullopt);
  unsetenv("QUOREL_CAPTURE_FORMAT");
  unsetenv("QUOREL_CAPTURE_DEVICE");
  ASSERT_TRUE(storage_->intake().capturing()) << trace_.str();
  EXPECT_EQ(storage_->intake().header().child("VideoFormat").rString(), "YUYV16");
  EXPECT_EQ(storage_->intake().shape().width, 640);
  EXPECT_TRUE(storage_->pumpSource(false));
  EXPECT_TRUE(storage_->streaming());
  EXPECT_FALSE(storage_->pumpSource(true));
  EXPECT_FALSE(storage_->intake().capturing());
  EXPECT_FALSE(storage_->busy());
  EXPECT_EQ(events_.count(ScanStage::Stream), 1);
  EXPECT_EQ(eventTypeOf(storage_->intake().endInfo()), 0x1004);
}

TEST_F(StoreSources, ACameraThatCannotStartIsReported) {
  setenv("QUOREL_CAPTURE_FORMAT", "", 1);
  setenv("QUOREL_CAPTURE_DEVICE", dir_.file("missing.y4m").c_str(), 1);
  storage_->startSource(std::nullopt);
  unsetenv("QUOREL_CAPTURE_FORMAT");
  unsetenv("QUOREL_CAPTURE_DEVICE");
  EXPECT_FALSE(storage_->intake().capturing());
  EXPECT_NE(trace_.str().find("error capture"), std::string::npos);
  EXPECT_FALSE(storage_->pumpSource(false));
}

// A save that fails leaves the previous file as it was.
TEST_F(StoreSources, AFailedSaveKeepsTheOldFile) {
  const std::string path = dir_.file("kept.ns");
  writeStream(path, orbitStream(2, 90, true));
  const std::string before = readWholeFile(path);
  storage_->startSource(path);
  pumpAll();
  storage_->intake().header().addString(std::string(5000, 'k'), "a name the format cannot hold");
  EXPECT_NE(thrown([&] { storage_->saveRaw(path); }), "<nothing thrown>");
  EXPECT_EQ(readWholeFile(path), before);
  EXPECT_EQ(dir_.entryCount(), 1u);  // no temporary file left behind
  // The mesh record always fits the format: its save fails where the
  // target cannot be replaced (a folder that holds a file).
  std::filesystem::create_directory(dir_.file("taken.ns"));
  writeStream(dir_.file("taken.ns/inside.ns"), orbitStream(1, 90, true));
  EXPECT_NE(thrown([&] { storage_->saveResult(dir_.file("taken.ns")); }), "<nothing thrown>");
  EXPECT_TRUE(std::filesystem::is_directory(dir_.file("taken.ns")));
  EXPECT_EQ(readWholeFile(path), before);
  EXPECT_EQ(dir_.entryCount(), 2u);  // no temporary file left behind
  EXPECT_EQ(thrown([&] { storage_->saveRaw(dir_.file("no/such/folder.ns")); }),
            "write error: " + dir_.file("no/such/folder.ns") + ": No such file or directory");
}

// Before a mesh is made the result is one empty record (the mesh pass's
// tests save a made one).
TEST_F(StoreSources, SaveResultWritesTheResultTree) {
  const std::string path = dir_.file("result.ns");
  storage_->saveResult(path);
  const std::vector<pnt> records = readInternRecords(path);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type(), tNameSpace);
  EXPECT_TRUE(records[0].rNs().empty());
}

}  // namespace

}  // namespace quorel
