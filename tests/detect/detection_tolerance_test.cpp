// What a faster detection may change on the camera-like synthetic scans of
// every frame category (tools/synth/frame_categories.h): no accepted frame
// lost, the pooled corner RMS against the truth up by at most 0.02 px, the
// worst azimuth error up by at most 0.05 degree. The reference figures are
// those of the detection before its front end was made faster, on the
// frames this test renders, for the g++ and the clang build apart (their
// floating point differs), rounded up to the next thousandth.

#include <gtest/gtest.h>

#include <string>

#include "tests/detect/scan_accuracy.h"
#include "tools/synth/frame_categories.h"

namespace quorel {

namespace {

constexpr int kFrames = 8;
constexpr double kCornerRmsGrowth = 0.02;  // px
constexpr double kAzimuthGrowth = 0.05;    // degrees

struct Figures {
  double cornerRms;  // px, pooled over the accepted frames' corners
  double azimuth;    // degrees, worst accepted frame
};

struct Reference {
  const char* category;
  int accepted;  // of kFrames
  Figures gcc, clang;
};

const Reference kReferences[] = {
    {"sharp", 8, {0.252, 0.140}, {0.263, 0.115}},    {"dim", 8, {0.254, 0.155}, {0.272, 0.133}},
    {"defocus1", 8, {0.212, 0.136}, {0.214, 0.115}}, {"defocus2", 8, {0.202, 0.310}, {0.220, 0.170}},
    {"noisy", 8, {0.147, 0.100}, {0.151, 0.106}},    {"motion", 8, {0.212, 0.172}, {0.223, 0.169}},
    {"uneven", 8, {0.197, 0.147}, {0.203, 0.101}},   {"jpeg", 8, {0.200, 0.138}, {0.203, 0.113}},
    {"wide", 8, {0.239, 0.187}, {0.252, 0.222}},     {"narrow", 8, {0.263, 0.307}, {0.258, 0.102}},
    {"sphere", 8, {0.248, 0.118}, {0.254, 0.136}},   {"box", 8, {0.258, 0.181}, {0.274, 0.126}},
};

// This build's reference figures.
const Figures& figuresOf(const Reference& reference) {
#ifdef __clang__
  return reference.clang;
#else
  return reference.gcc;
#endif
}

TEST(DetectionTolerance, EveryCategoryKeepsItsFramesCornersAndAzimuth) {
  const std::vector<synth::FrameCategory> categories = synth::frameCategories(kFrames);
  ASSERT_EQ(categories.size(), std::size(kReferences));
  for (std::size_t k = 0; k < categories.size(); ++k) {
    const Reference& reference = kReferences[k];
    ASSERT_EQ(std::string(categories[k].name), reference.category);
    synth::SynthScan job = categories[k].job;
    job.render.supersample = 2;  // keeps the test quick; edges stay anti-aliased
    const ScanAccuracy a = measureScan(job, kFrames);
    const std::string measured = a.describe(reference.category) + " pooled corner " + std::to_string(a.cornerRms());
    EXPECT_GE(a.accepted, reference.accepted) << measured;
    const Figures& before = figuresOf(reference);
    EXPECT_LE(a.cornerRms(), before.cornerRms + kCornerRmsGrowth) << measured;
    EXPECT_LE(a.worstAzimuth, before.azimuth + kAzimuthGrowth) << measured;
    ::testing::Test::RecordProperty(reference.category, measured);
  }
}

}  // namespace

}  // namespace quorel
