// Synthetic scans on disk: the saved frame stream and the video with its
// truth file read back, repeat byte for byte, and never half-replace an old
// file; and the tool's command line.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "quorel/bio.h"
#include "quorel/intern.h"
#include "support/temp_dir.h"
#include "support/thrown.h"
#include "tools/synth/scan_files.h"
#include "tools/synth/synth_options.h"
#include "tools/synth/y4m_video.h"

namespace quorel {

namespace synth {
namespace {

// Three frames of 96 x 72 showing a box, with 2x supersampling and noise of sigma 2. The noise
// also puts the seeded randomness under the repeat test.
SynthScan smallScan() {
  SynthScan job;
  job.scan.frames = 3;
  job.scan.width = 96;
  job.scan.height = 72;
  job.object.kind = ObjectKind::Box;
  job.render.supersample = 2;
  job.render.noiseSigma = 2.0;
  return job;
}

TEST(FrameStreamFile, ReadsBackAsHeaderFramesAndEnd) {
  TempDir dir;
  const std::string path = dir.file("scan.ns");
  writeFrameStream(smallScan(), SampleFormat::Yuyv, path);

  BIOfs in(path, false);
  pnt record;
  record.read(in);
  // Records come in order: a header of type 0x1001 naming YUYV16, one record of type 0x1005 per
  // frame, then one of type 0x1004 closing the stream.
  EXPECT_EQ(record.child("eventType").rInt(), 0x1001);
  EXPECT_EQ(record.child("VideoFormat").rString(), "YUYV16");
  for (int f = 0; f < 3; ++f) {
    record.read(in);
    EXPECT_EQ(record.child("eventType").rInt(), 0x1005);
    EXPECT_EQ(record.child("data").rCa().nx, 96);
    // Each frame record carries its truth, whose frame index counts 0, 1, 2.
    EXPECT_EQ(truthFromMap(record.child("truth")).frame, f);
  }
  record.read(in);
  EXPECT_EQ(record.child("eventType").rInt(), 0x1004);
  // The closing record is the last thing in the file.
  EXPECT_EQ(in.remaining(), 0);
}

TEST(FrameStreamFile, SameArgumentsSameBytes) {
  TempDir dir;
  writeFrameStream(smallScan(), SampleFormat::Luma, dir.file("a.ns"));
  writeFrameStream(smallScan(), SampleFormat::Luma, dir.file("b.ns"));
  const std::string a = readWholeFile(dir.file("a.ns"));
  // Three frames at two bytes a sample are 41472 bytes, so a file smaller than that has lost data.
  EXPECT_GT(a.size(), 3u * 96 * 72 * 2);
  // With the noise on, byte-equal files show that every random draw repeats with the same
  // arguments.
  EXPECT_EQ(a, readWholeFile(dir.file("b.ns")));
}

TEST(VideoFile, HoldsEveryFrameAndTheTruthList) {
  TempDir dir;
  const SynthScan job = smallScan();
  writeVideo(job, dir.file("scan.y4m"), dir.file("scan.truth.ns"));
  const std::string video = readWholeFile(dir.file("scan.y4m"));
  const std::string header = y4mHeader(96, 72);
  EXPECT_EQ(video.substr(0, header.size()), header);
  // Each frame is a 6-byte "FRAME\n" marker, 6912 luma bytes and two 48 x 36 chroma planes (3456
  // bytes), so 10374 bytes a frame and 31122 for three after the header.
  EXPECT_EQ(video.size(), header.size() + 3 * (6 + 96 * 72 + 2 * 48 * 36));
  // The first frame's luma is the rendered one.
  const SynthFrame first = renderScanFrame(job, 0);
  // The first frame's luma starts right after its 6-byte marker.
  EXPECT_EQ(video.substr(header.size() + 6, 96 * 72), std::string(first.image.y.begin(), first.image.y.end()));

  const pnt truth = loadIntern(dir.file("scan.truth.ns"));
  EXPECT_EQ(truth.child("synth").child("object").rString(), "box");
  const cNameSpaceArray& list = truth.child("truth").rNsa();
  ASSERT_EQ(list.size(), 3u);
  // With three frames the page turns 120 degrees a frame, so frame 2 sits at 240.
  EXPECT_FLOAT_EQ(list[2].child("pageAzimuth").rFloat(), 240.0f);
}

TEST(SafeSaves, FailuresLeaveThePreviousFiles) {
  TempDir dir;
  const std::string stream = dir.file("old.ns"), video = dir.file("old.y4m");
  writeWholeFile(stream, "previous stream");
  writeWholeFile(video, "previous video");
  SynthScan bad = smallScan();
  // A frame count of 0 fails validation before either writer touches its output.
  bad.scan.frames = 0;
  const std::string refused = "synth: frame count 0 is not in 1..10000";
  EXPECT_EQ(thrown([&] { writeFrameStream(bad, SampleFormat::Luma, stream); }), refused);
  EXPECT_EQ(thrown([&] { writeVideo(bad, video, dir.file("old.truth.ns")); }), refused);
  // A truth file that cannot be saved stops the video from replacing its old file.
  EXPECT_EQ(thrown([&] { writeVideo(smallScan(), video, dir.file("missing/dir/t.ns")); }),
            "write error: " + dir.file("missing/dir/t.ns") + ": No such file or directory");
  // Neither refused write, nor the video whose truth file could not be saved, changed the old
  // contents.
  EXPECT_EQ(readWholeFile(stream), "previous stream");
  EXPECT_EQ(readWholeFile(video), "previous video");
  // Only old.ns and old.y4m remain: no truth file and no half-written file.
  EXPECT_EQ(dir.entryCount(), 2u);  // no temporary files left behind
}

TEST(SynthOptions, ReadsEveryOption) {
  const SynthOptions o = parseSynthOptions(
      {"-frames", "12",        "-size",   "320x240",   "-object", "box",     "-box",         "1x2x3.5",  "-elevation",
       "30",      "-distance", "25",      "-fov",      "60",      "-lens",   "0.55",         "-azimuth", "-15",
       "-turn",   "180",       "-jitter", "0.5",       "-seed",   "99",      "-supersample", "3",        "-blur",
       "0.5",     "-noise",    "1.5",     "-gradient", "-0.2",    "-format", "luma",         "-look",
       "ideal",   "-exposure", "0.5",     "-motion",   "3",       "-motion-angle", "30",   "-jpeg", "60",
       "-board",  "6x9",       "out.ns"});
  EXPECT_EQ(o.job.scan.frames, 12);
  EXPECT_EQ(o.job.scan.width, 320);
  EXPECT_EQ(o.job.scan.height, 240);
  EXPECT_EQ(o.job.object.kind, ObjectKind::Box);
  EXPECT_EQ(o.job.object.boxSize, V3d(1, 2, 3.5));
  EXPECT_EQ(o.job.scan.elevation, 30);
  EXPECT_EQ(o.job.scan.distance, 25);
  EXPECT_EQ(o.job.scan.angle, 60);
  EXPECT_EQ(o.job.scan.lensFactor, 0.55);
  EXPECT_EQ(o.job.scan.startAzimuth, -15);
  EXPECT_EQ(o.job.scan.turn, 180);
  EXPECT_EQ(o.job.scan.jitter, 0.5);
  // One -seed sets both the scan's seed and the render's.
  EXPECT_EQ(o.job.scan.seed, 99u);
  EXPECT_EQ(o.job.render.seed, 99u);
  EXPECT_EQ(o.job.render.supersample, 3);
  EXPECT_EQ(o.job.render.blurSigma, 0.5);
  EXPECT_EQ(o.job.render.noiseSigma, 1.5);
  EXPECT_EQ(o.job.render.gradient, -0.2);
  EXPECT_EQ(o.job.render.look, Look::Ideal);
  EXPECT_EQ(o.job.render.exposure, 0.5);
  EXPECT_EQ(o.job.render.motionBlur, 3);
  EXPECT_EQ(o.job.render.motionAngle, 30);
  EXPECT_EQ(o.job.render.jpegQuality, 60);
  EXPECT_EQ(o.job.render.board, (PageBoard{6, 9}));  // as given: the page's x axis first
  EXPECT_EQ(o.format, SampleFormat::Luma);
  EXPECT_EQ(o.output, "out.ns");
  // The output ends in .ns, so a frame stream is written, not a video.
  EXPECT_FALSE(o.video);
}

TEST(SynthOptions, DefaultsToASphereAndAVideoTruthBesideIt) {
  // A .y4m output selects the video, and its truth file is named by swapping the extension for
  // .truth.ns.
  const SynthOptions o = parseSynthOptions({"dir/scan.y4m"});
  EXPECT_EQ(o.job.object.kind, ObjectKind::Sphere);
  EXPECT_EQ(o.job.scan.frames, 36);
  EXPECT_EQ(o.job.render.look, Look::Camera);
  EXPECT_TRUE(o.video);
  EXPECT_EQ(o.truth, "dir/scan.truth.ns");
  // -truth names the truth file outright.
  EXPECT_EQ(parseSynthOptions({"-truth", "t.ns", "v.y4m"}).truth, "t.ns");
}

TEST(SynthOptions, RejectsBadCommandLines) {
  // Both kinds of error come out of parseSynthOptions: bad words and numbers are reported as
  // "option ..." and values out of range as "synth: ...".
  const std::pair<std::vector<std::string>, std::string> bad[] = {
      {{}, "no output file"},
      {{"a.ns", "b.ns"}, "more than one output file: 'b.ns'"},
      {{"-frames", "12x", "a.ns"}, "option -frames: '12x' is not a number"},  // trailing text
      {{"-frames", "", "a.ns"}, "option -frames: '' is not a number"},
      {{"-size", "640", "a.ns"}, "option -size wants 2 sizes joined by 'x'"},
      {{"-size", "640.5x480", "a.ns"}, "option -size: '640.5x480' is not a frame size of whole pixels up to 4096"},
      {{"-size", "99999x480", "a.ns"}, "option -size: '99999x480' is not a frame size of whole pixels up to 4096"},
      {{"-object", "cone", "a.ns"}, "option -object: 'cone' is not one of its words"},
      {{"-format", "rgb", "a.ns"}, "option -format: 'rgb' is not one of its words"},
      {{"-seed", "-1", "a.ns"}, "option -seed: '-1' is not a number"},
      {{"-colour", "red", "a.ns"}, "unknown option '-colour'"},
      {{"a.ns", "-noise"}, "option -noise needs a value"},
      {{"-noise", "nan", "a.ns"}, "synth: noise nan is not in 0..100 grey levels"},
      {{"-radius", "-2", "a.ns"}, "synth: sphere radius -2 is not positive"},
      {{"-look", "film", "a.ns"}, "option -look: 'film' is not one of its words"},
      {{"-jpeg", "101", "a.ns"}, "synth: JPEG quality 101 is not in 0..100"},
      {{"-exposure", "0", "a.ns"}, "synth: exposure 0 is not in 0.1..2"},  // no light
      {{"-board", "9", "a.ns"}, "option -board wants 2 sizes joined by 'x'"},
      {{"-board", "9x6.5", "a.ns"}, "option -board: '9x6.5' is not two whole corner counts"},
      {{"-board", "9x-6", "a.ns"}, "option -board: '9x-6' is not two whole corner counts"},
      {{"-board", "99999999999x6", "a.ns"}, "option -board: '99999999999x6' is not two whole corner counts"},
      {{"-board", "9x2", "a.ns"}, "synth: board 9 x 2 is not 3..20 corners a side"},
      {{"-board", "21x6", "a.ns"}, "synth: board 21 x 6 is not 3..20 corners a side"},
  };
  for (const auto& c : bad) {
    // The arguments joined by spaces label a failing case.
    std::string joined;
    for (const auto& a : c.first) joined += a + " ";
    EXPECT_EQ(thrown([&] { parseSynthOptions(c.first); }), c.second) << joined;
  }
}

}  // namespace
}  // namespace synth

}  // namespace quorel
