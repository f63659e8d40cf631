// The frame store's sources, bins and saves on a real GL context.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <cstdlib>
#include <limits>

#include "quorel/settings.h"
#include "scan/capture/cpu_capture.h"
#include "scan/store/store_messages.h"
#include "store_fixture.h"
#include "support/intern_records.h"
#include "support/thrown.h"
#include "tools/synth/scan_files.h"

namespace {

using StoreSources = StoreTest;

TEST_F(StoreSources, ASavedStreamIsReadFourRecordsAPump) {
  const std::string path = dir_.file("ten.ns");
  writeRecords(path, orbitStream(10, 30, true));
  storage_->startSource(path);
  for (int pump = 1; pump <= 3; ++pump) {
    EXPECT_TRUE(storage_->pumpSource(false)) << pump;
    EXPECT_EQ(storage_->storedFrames(), std::min(10, 4 * pump - 1)) << pump;
    // The end record comes with the third pump and queues the build.
    EXPECT_EQ(events_.count(kEventBuild), pump == 3 ? 1 : 0) << pump;
    EXPECT_EQ(storage_->streaming(), pump < 3) << pump;
  }
  EXPECT_FALSE(storage_->pumpSource(false));  // its first read meets the end of the file
  EXPECT_FALSE(storage_->intake().readingFile());
  EXPECT_EQ(events_.count(kEventBuild), 1);
  EXPECT_FALSE(storage_->pumpSource(false));  // no source any more
  EXPECT_EQ(storage_->storedFrames(), 10);
  EXPECT_EQ(storage_->intake().bins().usedBins(), 10);
  EXPECT_EQ(events_.sliderValues, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(StoreSources, SaveRawThenReplayGivesTheSameRecords) {
  const std::string first = dir_.file("first.ns"), second = dir_.file("second.ns");
  writeRecords(first, orbitStream(6, 50, true));
  storage_->startSource(first);
  pumpAll();
  storage_->saveRaw(second);
  EXPECT_EQ(readWholeFile(second), readWholeFile(first));

  // Replayed, the saved stream stores the same frames again.
  storage_->startSource(second);
  pumpAll();
  EXPECT_EQ(storage_->storedFrames(), 6);
  EXPECT_EQ(events_.count(kEventBuild), 2);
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
  writeRecords(complete, orbitStream(3, 40, true));
  writeRecords(cut, orbitStream(5, 40, false));
  storage_->startSource(complete);
  pumpAll();
  ASSERT_EQ(events_.count(kEventBuild), 1);
  storage_->startSource(cut);
  EXPECT_EQ(pumpAll(), 1);
  EXPECT_EQ(events_.count(kEventBuild), 2);
  EXPECT_FALSE(storage_->busy());
  EXPECT_EQ(eventTypeOf(storage_->intake().endInfo()), 0x1004);
  EXPECT_EQ(storage_->storedFrames(), 5);
}

// Esc while a file streams ends it there as its end record would: the frames
// read so far stay, the build is queued and can run.
TEST_F(StoreSources, StopEndsAFileStreamKeepingItsFrames) {
  const std::string path = dir_.file("twelve.ns");
  writeRecords(path, orbitStream(12, 25, true));
  storage_->startSource(path);
  ASSERT_TRUE(storage_->pumpSource(false));
  EXPECT_TRUE(storage_->busy());
  EXPECT_FALSE(storage_->pumpSource(true));
  EXPECT_FALSE(storage_->busy());
  EXPECT_FALSE(storage_->intake().readingFile());
  EXPECT_EQ(storage_->storedFrames(), 3);
  EXPECT_EQ(storage_->intake().bins().usedBins(), 3);
  EXPECT_EQ(events_.count(kEventBuild), 1);
  EXPECT_EQ(eventTypeOf(storage_->intake().endInfo()), 0x1004);
  storage_->buildVolume();
  EXPECT_EQ(events_.count(kEventMesh), 1) << trace_.str();
}

// Two saved streams one after the other: the file's stream ends at its
// first end, whose build is queued once; the rest is not read.
TEST_F(StoreSources, AFileEndsAtItsFirstEndRecord) {
  const std::string path = dir_.file("two.ns");
  std::vector<pnt> records = orbitStream(3, 40, true);
  for (const pnt& record : orbitStream(5, 20, true)) records.push_back(record);
  writeRecords(path, records);
  storage_->startSource(path);
  pumpAll();
  EXPECT_EQ(storage_->storedFrames(), 3);
  EXPECT_EQ(events_.count(kEventBuild), 1);
  EXPECT_FALSE(storage_->busy());
  EXPECT_FALSE(storage_->intake().readingFile());
  EXPECT_NE(trace_.str().find("frame stream: the records after its end are not read"), std::string::npos);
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
  storage_->onEvent(newMessage(0x1004));
  ASSERT_EQ(storage_->storedFrames(), 250);
  const double longStream = residentMegabytes();
  EXPECT_GT(longStream - before, 100.0);
  for (const pnt& record : orbitStream(36, 10, true)) storage_->onEvent(record);
  EXPECT_EQ(storage_->storedFrames(), 36);
  const double shortStream = residentMegabytes();
  EXPECT_LT(shortStream - before, 30.0) << "before " << before << " MB, long " << longStream << " MB";
}

TEST_F(StoreSources, AFileWithoutReadableFramesRaisesNoImages) {
  const std::string headerOnly = dir_.file("header.ns"), badFrames = dir_.file("bad.ns");
  writeRecords(headerOnly, {lumaHeader(64, 48)});
  // Frames of another size than the header's: skipped with a message.
  writeRecords(badFrames, {lumaHeader(64, 48), frameWith(32, 48, detectionOf(orbitCamera(0, 32, 48))),
                           newMessage(0x1004)});
  for (const std::string& path : {headerOnly, badFrames}) {
    storage_->startSource(path);
    testing::internal::CaptureStderr();
    const std::string message = thrown([&] {
      while (storage_->pumpSource(false)) {
      }
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Image Read Error") << path;
    EXPECT_EQ(message, "No images Error") << path;
    EXPECT_FALSE(storage_->busy()) << path;
  }
  EXPECT_NE(trace_.str().find("frame skipped: \"data\" is 32 x 48 x 1 of type 4, not 16-bit 64 x 48"),
            std::string::npos)
      << trace_.str();
  EXPECT_EQ(storage_->view().frameTexture()->width, 64);
}

// A header the store refuses, or one the detection refuses after the store
// took it (a width above the detection's 4096), ends the file and leaves no
// half-made stream behind.
TEST_F(StoreSources, ABadHeaderEndsTheFile) {
  const std::string good = dir_.file("good.ns");
  writeRecords(good, orbitStream(3, 40, true));
  for (const int32_t width : {20000, 8000}) {
    storage_->startSource(good);
    pumpAll();
    ASSERT_EQ(storage_->storedFrames(), 3);
    const std::string path = dir_.file("huge.ns");
    writeRecords(path, {lumaHeader(width, 48), frameWith(width, 48, detectionOf(orbitCamera(0, width, 48)))});
    storage_->startSource(path);
    EXPECT_EQ(thrown([&] { storage_->pumpSource(false); }), "No images Error") << width;
    EXPECT_EQ(storage_->view().frameTexture(), nullptr) << width;
    EXPECT_FALSE(storage_->intake().hasDetector()) << width;
    storage_->processFrame(0);  // the slider finds nothing to show
    storage_->setViewSize(100, 100);
    storage_->paint();
    EXPECT_FALSE(storage_->busy());
  }
  EXPECT_NE(trace_.str().find("frame size 20000 x 48 outside 2..16384"), std::string::npos);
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
  storage_->onEvent(newMessage(0x1004));
  EXPECT_EQ(thrown([&] { storage_->buildVolume(); }), "ImageStorage: bad cube size 0");
  EXPECT_FALSE(storage_->busy());
}

TEST_F(StoreSources, StartingASourceReleasesTheRunningOne) {
  const std::string first = dir_.file("first.ns"), second = dir_.file("second.ns");
  writeRecords(first, orbitStream(10, 30, true));
  writeRecords(second, orbitStream(3, 30, true));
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
  EXPECT_EQ(events_.count(kEventBuild), 1);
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
  EXPECT_EQ(events_.count(kEventBuild), 1);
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
  writeRecords(path, orbitStream(2, 90, true));
  const std::string before = readWholeFile(path);
  storage_->startSource(path);
  pumpAll();
  storage_->intake().header().addString(std::string(5000, 'k'), "a name the format cannot hold");
  EXPECT_NE(thrown([&] { storage_->saveRaw(path); }), "<nothing thrown>");
  storage_->result().addString(std::string(5000, 'k'), "x");
  EXPECT_NE(thrown([&] { storage_->saveResult(path); }), "<nothing thrown>");
  EXPECT_EQ(readWholeFile(path), before);
  EXPECT_EQ(dir_.entryCount(), 1u);  // no temporary file left behind
  EXPECT_EQ(thrown([&] { storage_->saveRaw(dir_.file("no/such/folder.ns")); }),
            "write error: " + dir_.file("no/such/folder.ns") + ": No such file or directory");
}

TEST_F(StoreSources, SaveResultWritesTheResultTree) {
  storage_->result().addInt("eventType", 0x1004);
  storage_->result().addString("name", "ROOT");
  const std::string path = dir_.file("result.ns");
  storage_->saveResult(path);
  const std::vector<pnt> records = readInternRecords(path);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].child("name").rString(), "ROOT");
}

}  // namespace
