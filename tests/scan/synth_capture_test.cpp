// A synthetic scan's .y4m video, captured from the file by the capture step
// and saved as a frame stream, reads back with the rendered pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "quorel/bio.h"
#include "quorel/chain.h"
#include "quorel/diag.h"
#include "quorel/handles.h"
#include "scan/capture/capture_stream.h"
#include "scan/capture/cpu_capture.h"
#include "scan/capture_fixture.h"
#include "support/intern_records.h"
#include "tools/synth/scan_files.h"

namespace quorel {

namespace {

using SynthCaptureTest = CaptureFixture;

// The video's chroma sample of 2 x 2 block (bx, by): the rounded mean of
// what the block holds.
double blockMean(const std::vector<uint8_t>& plane, int width, int height, int bx, int by) {
  int sum = 0, count = 0;
  for (int y = by * 2; y < std::min(height, by * 2 + 2); ++y)
    for (int x = bx * 2; x < std::min(width, bx * 2 + 2); ++x, ++count) sum += plane[y * width + x];
  return (sum + count / 2) / count;
}

// The chroma a 4:2:2 pixel pair in row y gets from those block samples:
// linear between the two nearest block rows, whose centres lie at rows
// 2 by + 0.5 (chroma centred between the luma rows).
double chromaOfRow(const std::vector<uint8_t>& plane, int width, int height, int x, int y) {
  const double at = (y - 0.5) / 2.0;
  const int lastRow = (height + 1) / 2 - 1;
  const int below = std::clamp(static_cast<int>(std::floor(at)), 0, lastRow);
  const int above = std::clamp(static_cast<int>(std::floor(at)) + 1, 0, lastRow);
  const double t = std::clamp(at - std::floor(at), 0.0, 1.0);
  return (1 - t) * blockMean(plane, width, height, x / 2, below) + t * blockMean(plane, width, height, x / 2, above);
}

}  // namespace

TEST_F(SynthCaptureTest, CapturedSyntheticVideoKeepsItsPixels) {
  synth::SynthScan job;
  job.scan.frames = 3;
  job.scan.width = 64;
  job.scan.height = 48;
  job.scan.turn = 30;
  job.object.kind = synth::ObjectKind::Sphere;
  job.render.supersample = 2;
  synth::writeVideo(job, file("scan.y4m"), file("truth.ns"));
  useSource("", file("scan.y4m"));

  for (const int32_t mode : {kCaptureModeYuyv, 0}) {
    SCOPED_TRACE(mode);
    const std::string saved = file("scan.ns");
    ASSERT_EQ(captureToStream(saved, {64, 48, 10, mode}), 3);
    const std::vector<pnt> records = readInternRecords(saved);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records.front().child("eventType").rInt(), InitMessage);
    EXPECT_EQ(records.back().child("eventType").rInt(), EndMessage);
    double worstChroma = 0, chromaError = 0;
    int chromaSamples = 0;
    for (int i = 0; i < 3; ++i) {
      const synth::YuvFrame rendered = synth::renderScanFrame(job, i).image;
      const cArray& data = records[static_cast<std::size_t>(i) + 1].child("data").rCa();
      ASSERT_EQ(data.type, tUshort);
      ASSERT_EQ(data.nx, 64);
      ASSERT_EQ(data.ny, 48);
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
          const uint16_t sample = *static_cast<const uint16_t*>(data.at(x, y, 0));
          const int luma = rendered.y[static_cast<std::size_t>(y) * 64 + x];
          if (mode != kCaptureModeYuyv) {
            ASSERT_EQ(sample, luma + 32768) << x << ", " << y;
            continue;
          }
          ASSERT_EQ(sample & 0xFF, luma) << x << ", " << y;
          const std::vector<uint8_t>& plane = x % 2 == 0 ? rendered.cb : rendered.cr;
          const double error = std::abs((sample >> 8) - chromaOfRow(plane, 64, 48, x, y));
          worstChroma = std::max(worstChroma, error);
          chromaError += error;
          ++chromaSamples;
        }
    }
    // The scaler's vertical chroma filter is smoother than linear and rings
    // a little at sharp colour edges (the sphere's outline); on average the
    // chroma is the video's within rounding.
    if (mode == kCaptureModeYuyv) {
      EXPECT_LE(worstChroma, 8);
      EXPECT_LT(chromaError / chromaSamples, 0.5);
    }
  }
}

}  // namespace quorel
