#include "detect/noise_floor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>

#include "detect/cpu_det.h"
#include "tests/detect/scan_accuracy.h"
#include "tools/synth/frame_categories.h"

namespace quorel {

namespace {

// The median gradient of an image, through the detector's own Sobel.
float medianOf(const cImage<float>& image) {
  CannyWork<float> work;
  cannyGradients(image, 3, work);
  return medianGradient(work);
}

// A frame of mid-grey noise without a board (three uniform draws of
// +-amplitude grey levels summed, as a camera in a dark room gives).
pnt noiseFrame(int amplitude, std::mt19937& random) {
  std::uniform_int_distribution<int> step(-amplitude, amplitude);
  cArray samples(tUshort, 640, 480, 1);
  for (uint16_t& s : std::span(samples.as<uint16_t>(), std::size_t{640 * 480}))
    s = static_cast<uint16_t>(32768 + 128 + step(random) + step(random) + step(random));
  pnt m = makeMessage(DataMessage);
  m.addArray("data", samples);
  return m;
}

}  // namespace

TEST(NoiseFloor, MedianGradientOfFlatAndSlopedImages) {
  cImage<float> image(60, 80);
  EXPECT_EQ(medianOf(image), 0);  // flat
  for (int r = 0; r < 60; ++r)
    for (int c = 0; c < 80; ++c) *image.address(r, c) = 3.0f * static_cast<float>(c);
  // Sobel's x sum over a slope of 3 levels a pixel: (1 + 2 + 1) x 2 x 3.
  EXPECT_EQ(medianOf(image), 24);
  // A board's steps on a flat page leave the median at the page's noise: 0.
  image = 100.0f;
  for (int r = 0; r < 60; ++r)
    for (int c = 0; c < 80; c += 10) *image.address(r, c) = 200;
  EXPECT_EQ(medianOf(image), 0);
  EXPECT_EQ(medianGradient(CannyWork<float>{}), 0);  // no gradients made
}

TEST(NoiseFloor, SharpenedEdgesAreNoiseWhenTheRaisedMedianPassesTheLowThreshold) {
  struct Case {
    float median, amount, low;
    bool noise;
  };
  for (const Case c : {Case{0, 2, 200, false}, Case{66, 2, 200, false}, Case{67, 2, 200, true},
                       Case{100, 1, 200, false}, Case{101, 1, 200, true}, Case{224, 2, 200, true}})
    EXPECT_EQ(sharpenedEdgesAreNoise(c.median, c.amount, c.low), c.noise)
        << c.median << " x (1 + " << c.amount << ") against " << c.low;
}

// Strong noise without a board: no detection, and the sharpened search, whose
// edges would be noise, is never made.
TEST(NoiseFloor, ANoiseFrameIsRejectedWithoutItsSharpenedSearch) {
  std::mt19937 random(7);
  CpuDet det;
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", 640);
  header.addInt("dataY", 480);
  det.onEvent(header);
  for (int k = 0; k < 3; ++k) {
    const pnt frame = noiseFrame(10, random);
    det.onEvent(frame);
    EXPECT_FALSE(frame.has("detection"));
    const std::vector<SearchRecord>& searches = det.searches();
    ASSERT_FALSE(searches.empty());
    EXPECT_TRUE(std::none_of(searches.begin(), searches.end(),
                             [](const SearchRecord& s) { return s.sharpened && !s.halfSize; }));
    EXPECT_TRUE(searches.back().halfSize) << "the half-size search, which averages noise away, still runs";
  }
}

// A board as noisy (a dark room: exposure 0.2, noise 8, stretched fivefold)
// is still found, as exactly as before.
TEST(NoiseFloor, ADarkNoisyBoardIsStillFound) {
  synth::SynthScan job = synth::frameCategories(4)[0].job;
  job.render.exposure = 0.2;
  job.render.noiseSigma = 8;
  const ScanAccuracy a = measureScan(job, 4);
  expectWithin(a, {3, 0.5, 0.5, 0.5}, "dark room");
}

}  // namespace quorel
