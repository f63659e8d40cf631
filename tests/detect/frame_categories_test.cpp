// The detection on camera-like synthetic scans of every frame category
// (tools/synth/frame_categories.h), each frame detected after the one before
// as in a scan. Per category: the share of frames accepted, and for every
// accepted frame the corner error, the re-projection of the true corners
// through the map's pose and lens ("angle", "centerX", "centerY",
// "centerFact" included), and the azimuth error. The limits sit just above
// what the detection reaches, so that a bias of a few tenths of a pixel or
// a wrong lens value fails.

#include <gtest/gtest.h>

#include <string>

#include "tests/detect/scan_accuracy.h"
#include "tools/synth/frame_categories.h"

namespace quorel {

namespace {

constexpr int kFrames = 8;

struct Limits {
  const char* category;
  AccuracyLimits limits;  // minimum accepted of kFrames
};

// Measured at 2 x 2 supersampling, the worst frame of a category in the g++
// and the clang build (their floating point differs); limits about 12 %
// above the larger.
const Limits kLimits[] = {
    {"sharp", {8, 0.53, 0.43, 0.16}},
    {"dim", {8, 0.55, 0.45, 0.18}},
    {"defocus1", {8, 0.44, 0.31, 0.16}},
    // Found by the search on the sharpened copy.
    {"defocus2", {8, 0.40, 0.23, 0.35}},
    {"noisy", {8, 0.28, 0.15, 0.12}},
    {"motion", {8, 0.43, 0.31, 0.19}},
    {"uneven", {8, 0.38, 0.28, 0.17}},
    {"jpeg", {8, 0.38, 0.23, 0.16}},
    {"wide", {8, 0.52, 0.45, 0.26}},
    {"narrow", {8, 0.50, 0.47, 0.35}},
    {"sphere", {8, 0.53, 0.45, 0.16}},
    {"box", {8, 0.52, 0.42, 0.21}},
};

TEST(FrameCategories, EveryCategoryIsFoundWithinItsLimits) {
  const std::vector<synth::FrameCategory> categories = synth::frameCategories(kFrames);
  ASSERT_EQ(categories.size(), std::size(kLimits));
  for (std::size_t k = 0; k < categories.size(); ++k) {
    const Limits& limit = kLimits[k];
    synth::SynthScan job = categories[k].job;
    ASSERT_EQ(std::string(categories[k].name), limit.category);
    job.render.supersample = 2;  // keeps the test quick; edges stay anti-aliased
    expectWithin(measureScan(job, kFrames), limit.limits, limit.category);
  }
}

}  // namespace

}  // namespace quorel
