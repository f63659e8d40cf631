// The step's one-pass, threaded cube search against the plain reference:
// the same vertices (bit for bit), the same triangles, in the same order,
// for any thread count.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "quorel/diag.h"
#include "scan/surface/marching_cubes.h"
#include "tests/scan/cubes_reference.h"

namespace quorel {

namespace {
// One volume run through both the step and the reference: its sample counts, the startImage header
// value, the threshold as an offset from 32768, and the function that gives each sample.
struct VolumeCase {
  const char* name;
  VolumeSize size;
  int32_t startImage;
  int32_t thresh;
  SampleFunction sample;
};

// Samples that repeat a deterministic hash: noise with no structure.
uint16_t hashed(int32_t x, int32_t y, int32_t z, uint32_t spread) {
  // The coordinates are multiplied, xored together, then mixed by shifts and a multiply.
  // Neighbouring samples share no pattern, and the same (x, y, z) always yields the same sample.
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(z) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // h % (2 * spread + 1) lies in 0 .. 2 * spread, so the sample lies in 32768 - spread .. 32768 +
  // spread. With spread 2 that is 32766 .. 32770, and about one sample in five equals the level
  // 32768 exactly.
  return static_cast<uint16_t>(32768 - spread + h % (2 * spread + 1));
}

// ring is the distance from a circle of radius 11 round (20.3, 17.8). The value is 5.2 less the
// distance from that circle, so it is positive within a tube of radius 5.2 centred at z 9.6.
float torus(float x, float y, float z) {
  const float ring = std::hypot(x - 20.3f, y - 17.8f) - 11.0f;
  return 5.2f - std::hypot(ring, z - 9.6f);
}

std::vector<VolumeCase> volumeCases() {
  return {
      {"sphere", {40, 37, 33}, 0, 0, distanceVolume(sphereDistance(19.3f, 18.1f, 16.7f, 13.2f), 90.0f)},
      {"sphere cut by every border", {24, 21, 19}, 5, 0, distanceVolume(sphereDistance(11.6f, 10.2f, 9.1f, 14.0f), 70.0f)},
      {"torus", {42, 38, 21}, -3, 0, distanceVolume(torus, 120.0f)},
      {"noise", {23, 19, 17}, 0, 0, [](int32_t x, int32_t y, int32_t z) { return hashed(x, y, z, 400); }},
      // Small spread: many samples lie exactly on the level, so vertices
      // land on sample points and weld across edges.
      {"noise on the level", {21, 20, 18}, 2, 0, [](int32_t x, int32_t y, int32_t z) { return hashed(x, y, z, 2); }},
      {"thin slabs", {30, 26, 24}, 0, 0,
       [](int32_t x, int32_t, int32_t z) { return uint16_t(x % 7 == 3 || z % 5 == 1 ? 32768 - 200 : 32768 + 150); }},
      {"slab on the level", {17, 16, 12}, 0, 0,
       [](int32_t x, int32_t y, int32_t) { return uint16_t(x == 8 ? 32768 : 32768 + 40 + y); }},
      {"two columns", {2, 29, 15}, 0, 0, distanceVolume(sphereDistance(1.0f, 14.0f, 7.0f, 6.5f), 50.0f)},
      {"two rows", {31, 2, 14}, 0, 0, distanceVolume(sphereDistance(15.0f, 0.5f, 7.0f, 6.5f), 50.0f)},
      {"level below every sample", {9, 8, 7}, 0, -40000, distanceVolume(sphereDistance(4, 4, 3, 3), 50.0f)},
      {"level at the top", {9, 8, 7}, 0, 32767, [](int32_t x, int32_t, int32_t) { return uint16_t(x == 3 ? 65535 : 9); }},
      // Slices of 2^19 samples: runs of two slices, so pairs meet across runs.
      {"runs of slices", {1024, 512, 11}, 0, 0,
       [](int32_t x, int32_t y, int32_t z) {
         // Each slice holds 1024 * 512 = 2^19 samples. Residues below 37 give 32468 and all others
         // give 33068, so small low pockets are scattered through every slice.
         return uint16_t((x * 7 + y * 3 + z * 211) % 1000 < 37 ? 32768 - 300 : 32768 + 300);
       }},
  };
}

// The parameter is the step's thread count.
class CubesMatchTheReference : public testing::TestWithParam<int> {};
}  // namespace

TEST_P(CubesMatchTheReference, OnEveryVolume) {
  for (const VolumeCase& c : volumeCases()) {
    // The reference takes the level as a sample value, while the header takes thresh. Both mean
    // 32768 + thresh.
    const PlainMesh expected = referenceCubes(c.size, c.sample, c.startImage, c.thresh + 32768);
    std::ostringstream quiet;
    // While redirect lives, the step's diagnostics go to the quiet stream, which is never read.
    DiagRedirect redirect(quiet);
    CpuXCreate step;
    step.threads = GetParam();
    pnt header = makeMessage(InitMessage);
    header.addInt("dataX", c.size.nx);
    header.addInt("dataY", c.size.ny);
    header.addInt("startImage", c.startImage);
    header.addInt("thresh", c.thresh);
    const pnt end = streamVolume(step, header, c.size, c.sample);
    // A volume with no crossing leaves no "meshes" key. An example is "level below every sample",
    // where the level is 32768 - 40000 = -7232. That case compares as an empty mesh.
    const PlainMesh got = end.has("meshes") ? readResultMesh(end) : PlainMesh{};
    // Sizes are checked first so the index loops below stay in bounds.
    ASSERT_EQ(got.vertices.size(), expected.vertices.size()) << c.name;
    ASSERT_EQ(got.triangles.size(), expected.triangles.size()) << c.name;
    for (std::size_t i = 0; i < got.vertices.size(); ++i) {
      // Exact equality, not a tolerance: any thread count must interpolate each vertex to the same
      // float as the reference.
      ASSERT_EQ(got.vertices[i], expected.vertices[i]) << c.name << " vertex " << i;
    }
    for (std::size_t i = 0; i < got.triangles.size(); ++i) {
      ASSERT_EQ(got.triangles[i], expected.triangles[i]) << c.name << " triangle " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, CubesMatchTheReference, testing::Values(1, 3, 8));

}  // namespace quorel
