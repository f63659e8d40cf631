/*
 * Checks the marching-cubes step CpuXCreate by driving it with messages. An init header sets
 * dataX, dataY, startImage and thresh, each z slice then arrives as a data message, and the end
 * message comes back holding the mesh, which readResultMesh unpacks. Samples are uint16 and the
 * level is 32768 + thresh, so a sample at 32768 + thresh or below lies on the low side. The tests
 * check the lookup tables, the surface's shape and welding, and the slice z positions. They also
 * cover the end transform "ftm" and the messages thrown for bad input or oversized meshes.
 */
#include "scan/surface/marching_cubes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <sstream>

#include "quorel/diag.h"
#include "quorel/numbers.h"
#include "scan/surface/marching_cubes_tables.h"
#include "scan/surface/surface_modules.h"
#include "support/thrown.h"
#include "tests/scan/mesh_checks.h"
#include "tools/surface_volumes/surface_volumes.h"

namespace quorel {

using Imath::V3f;

namespace {
// Builds the init message with the four keys every run here needs. One test drops startImage to
// check that it is required.
pnt cubesHeader(int32_t x, int32_t y, int32_t startImage, int32_t thresh) {
  pnt h = makeMessage(InitMessage);
  h.addInt("dataX", x);
  h.addInt("dataY", y);
  h.addInt("startImage", startImage);
  h.addInt("thresh", thresh);
  return h;
}

// Each call uses a fresh step, so nothing carries over between runs. The result is the end message
// after the step has handled it.
pnt runCubes(const pnt& header, VolumeSize size, const SampleFunction& sample) {
  std::ostringstream quiet;
  DiagRedirect redirect(quiet);
  CpuXCreate step;
  return streamVolume(step, header, size, sample);
}

// Samples that vary along x only: the surface crosses x edges in every used
// slice and no z edge, so each vertex lies in the plane of a used slice.
uint16_t xRamp(int32_t x, int32_t, int32_t) { return static_cast<uint16_t>(32768 - 250 + 100 * x); }

// Collects vertex z values into a set, so each slice plane appears once, in sorted order.
std::set<float> zValues(const PlainMesh& mesh) {
  std::set<float> z;
  for (const V3f& v : mesh.vertices) z.insert(v.z);
  return z;
}
}  // namespace

// A row lists cut edges in triples, ended by -1 or by slot 16. Bit e of used is set for each edge
// e named, and must equal the edge mask for that index. A row's length must be a multiple of 3 and
// at most 15, so at most five triangles, which leaves a -1 in every row.
TEST(MarchingCubesTables, RowsCutExactlyTheEdgesOfTheirCube) {
  for (int index = 0; index < 256; ++index) {
    const auto& row = kCubeTriangleTable[static_cast<std::size_t>(index)];
    int used = 0;
    int t = 0;
    for (; t < 16 && row[static_cast<std::size_t>(t)] >= 0; ++t) used |= 1 << row[static_cast<std::size_t>(t)];
    EXPECT_EQ(t % 3, 0) << index;
    EXPECT_LE(t, 15) << index;
    EXPECT_EQ(used, kCubeEdgeTable[static_cast<std::size_t>(index)]) << "row " << index;
  }
  // Row 1 has only corner 0 set and cuts edges 0, 8 and 3: 1 | 1 << 3 | 1 << 8 = 0x109. Index 255
  // has every corner on one side and cuts nothing.
  const std::array<int16_t, 16> row1{0, 8, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  const std::array<int16_t, 16> row15{9, 8, 10, 10, 8, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  EXPECT_EQ(kCubeTriangleTable[1], row1);
  EXPECT_EQ(kCubeTriangleTable[15], row15);
  EXPECT_EQ(kCubeEdgeTable[1], 0x109);
  EXPECT_EQ(kCubeEdgeTable[255], 0);
}

TEST(CpuXCreate, FactoryMakesAnAnyDataStep) {
  // The unique_ptr deletes the step at the end of the test.
  std::unique_ptr<cChain> step(create_cxcreate());
  EXPECT_STREQ(step->className(), "CpuXCreate");
  EXPECT_EQ(step->typeIn, "CPU::ANY");
  EXPECT_EQ(step->typeOut, "CPU::ANY");
  EXPECT_STREQ(getTypeIncxcreate(), "CPU::ANY");
  EXPECT_STREQ(getTypeOutcxcreate(), "CPU::ANY");
}

// A radius-25 sphere in a 64-cube, centred off the grid. The mesh must be closed with Euler
// characteristic 2 and have every vertex within half a voxel of the sphere. Its volume must be
// within 2% of 4/3 pi r^3, which is about 65450, so within about 1309.
TEST(CpuXCreate, SphereGivesAClosedAccurateSurface) {
  const float c[3] = {31.7f, 31.3f, 32.2f};
  const float radius = 25.0f;
  const PlainMesh mesh = readResultMesh(runCubes(cubesHeader(64, 64, -1, 0), {64, 64, 64},
                                                 distanceVolume(sphereDistance(c[0], c[1], c[2], radius), 100.0f)));
  ASSERT_GT(mesh.triangles.size(), 1000u);
  EXPECT_EQ(closedSurfaceFault(mesh.triangles), "");
  EXPECT_EQ(eulerCharacteristic(mesh.triangles), 2);
  for (const V3f& v : mesh.vertices) EXPECT_NEAR((v - V3f{c[0], c[1], c[2]}).length(), radius, 0.5f);
  const double sphere = 4.0 / 3.0 * kPi * radius * radius * radius;
  // fabs is used so the winding direction does not decide the sign here.
  EXPECT_NEAR(std::fabs(signedVolume(mesh)), sphere, 0.02 * sphere);
}

TEST(CpuXCreate, RandomVolumesGiveClosedWeldedSurfaces) {
  // Every cube configuration occurs; the surface of a random field whose
  // border is outside must close, run one way, and have one vertex per cut
  // edge (no sample lies on the level, so no vertex sits on a corner).
  constexpr int32_t n = 12;
  // Six fixed seeds keep the test repeatable. Every border sample is low, so the surface cannot
  // reach the volume's edge and must close.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> offset(1, 900);
    std::vector<uint16_t> samples(n * n * n);
    for (int32_t z = 0; z < n; ++z)
      for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
          const bool border = x == 0 || y == 0 || z == 0 || x == n - 1 || y == n - 1 || z == n - 1;
          // offset is 1 .. 900, so inside samples are 32769 .. 33668 and outside ones 31868 ..
          // 32767. No sample equals the level 32768.
          const bool inside = !border && (random() & 1) != 0;
          samples[static_cast<std::size_t>((z * n + y) * n + x)] =
              static_cast<uint16_t>(inside ? 32768 + offset(random) : 32768 - offset(random));
        }
    const auto at = [&](int32_t x, int32_t y, int32_t z) {
      return samples[static_cast<std::size_t>((z * n + y) * n + x)];
    };
    // Counts neighbour pairs on opposite sides of the level, using the step's <= rule. Each such
    // edge must hold exactly one welded vertex.
    std::size_t cutEdges = 0;
    for (int32_t z = 0; z < n; ++z)
      for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
          const bool below = at(x, y, z) <= 32768;
          if (x + 1 < n && (at(x + 1, y, z) <= 32768) != below) ++cutEdges;
          if (y + 1 < n && (at(x, y + 1, z) <= 32768) != below) ++cutEdges;
          if (z + 1 < n && (at(x, y, z + 1) <= 32768) != below) ++cutEdges;
        }
    const PlainMesh mesh = readResultMesh(runCubes(cubesHeader(n, n, 0, 0), {n, n, n}, at));
    EXPECT_EQ(closedSurfaceFault(mesh.triangles), "") << "seed " << seed;
    EXPECT_EQ(mesh.vertices.size(), cutEdges) << "seed " << seed;
  }
}

TEST(CpuXCreate, UniformVolumesLeaveTheEndMessageEmpty) {
  // 0, 32768, 32769 and 65535 are each one value for the whole volume, so no edge is cut and the
  // end message gets nothing in rNs.
  for (const uint16_t level : {uint16_t{0}, uint16_t{32768}, uint16_t{32769}, uint16_t{65535}}) {
    const pnt end = runCubes(cubesHeader(8, 8, 0, 0), {8, 8, 5}, [=](int32_t, int32_t, int32_t) { return level; });
    EXPECT_TRUE(end.rNs().empty()) << level;
  }
}

// xRamp gives 32518 + 100x, crossing the level 32768 halfway between x 2 and 3. Only the z values
// vary across cases. With 7 slices and startImage 10, a missing key, 1 and -4 give one plane per
// slice, 11 .. 17. Reductions 2 and 3 give planes that many apart, starting from 10.
TEST(CpuXCreate, SliceDepthFollowsTheReduction) {
  struct Case {
    int32_t zReduction;  // 0: key missing
    std::set<float> z;
  };
  // 7 slices, startImage 10.
  const Case cases[] = {
      {0, {11, 12, 13, 14, 15, 16, 17}},  {1, {11, 12, 13, 14, 15, 16, 17}}, {2, {10, 12, 14, 16}}, {3, {10, 13, 16}},
      {-4, {11, 12, 13, 14, 15, 16, 17}},
  };
  for (const Case& c : cases) {
    pnt h = cubesHeader(6, 4, 10, 0);
    // A table value of 0 means the key is left out. The explicit 0 is tried after the loop.
    if (c.zReduction != 0) h.addInt("zReduction", c.zReduction);
    EXPECT_EQ(zValues(readResultMesh(runCubes(h, {6, 4, 7}, xRamp))), c.z) << c.zReduction;
  }
  // Reduction 0 is read as 1, so it cannot divide by zero.
  pnt h = cubesHeader(6, 4, 10, 0);
  h.addInt("zReduction", 0);
  EXPECT_EQ(zValues(readResultMesh(runCubes(h, {6, 4, 7}, xRamp))), cases[0].z);
}

TEST(CpuXCreate, CornerOnTheLevelWeldsToThatCorner) {
  // One cube whose corner 0 lies exactly on the level and the rest above:
  // cube index 1, whose triangle has all three vertices on corner 0; they
  // weld to one vertex and the collapsed triangle is dropped.
  const SampleFunction sample = [](int32_t x, int32_t y, int32_t z) {
    // thresh 5 puts the level at 32773, which is exactly corner 0's sample. The other corners, at
    // 32818, lie above it.
    return uint16_t(x == 0 && y == 0 && z == 0 ? 32768 + 5 : 32768 + 50);
  };
  const PlainMesh mesh = readResultMesh(runCubes(cubesHeader(2, 2, 0, 5), {2, 2, 2}, sample));
  ASSERT_EQ(mesh.vertices.size(), 1u);
  // The welded vertex sits on corner 0, with the slice's z taken as 1.
  EXPECT_EQ(mesh.vertices[0], (V3f{0, 0, 1}));
  EXPECT_TRUE(mesh.triangles.empty());
}

// The level is 32768, between 32738 at x 0 and 32778 beyond. (32768 - 32738) / (32778 - 32738) =
// 30 / 40 = 0.75. Only the two cubes along y at x 0 in the single cube layer are cut: 3 y rows
// times 2 slices gives 6 vertices, and 2 cubes of 2 triangles give 4 triangles.
TEST(CpuXCreate, EdgeVertexIsInterpolated) {
  // Corner 0 below the level by 30, corner 1 above by 10: the vertex on
  // edge 0 lies 0.75 of the way to corner 1, and the cube at (1, 0) that
  // shares the edge adds no second vertex for it.
  const SampleFunction sample = [](int32_t x, int32_t, int32_t) { return uint16_t(x == 0 ? 32768 - 30 : 32768 + 10); };
  const PlainMesh mesh = readResultMesh(runCubes(cubesHeader(3, 3, 0, 0), {3, 3, 2}, sample));
  std::set<std::array<float, 3>> positions;
  for (const V3f& v : mesh.vertices) positions.insert({v.x, v.y, v.z});
  const std::set<std::array<float, 3>> expected{{0.75f, 0, 1}, {0.75f, 1, 1}, {0.75f, 2, 1},
                                                {0.75f, 0, 2}, {0.75f, 1, 2}, {0.75f, 2, 2}};
  EXPECT_EQ(positions, expected);
  EXPECT_EQ(mesh.vertices.size(), 6u);
  EXPECT_EQ(mesh.triangles.size(), 4u);
}

// The same volume runs once plain and once with an "ftm" on the end message, and the vertices are
// compared.
TEST(CpuXCreate, EndTransformMovesEveryVertex) {
  const pnt header = cubesHeader(6, 4, 0, 0);
  const PlainMesh plain = readResultMesh(runCubes(header, {6, 4, 3}, xRamp));

  std::ostringstream quiet;
  DiagRedirect redirect(quiet);
  CpuXCreate step;
  // The messages are sent by hand so that "ftm" can be added to the end message before the step
  // sees it. The step writes the mesh into that same end object, which is then read.
  step.onEvent(header);
  for (int32_t z = 0; z < 3; ++z) step.onEvent(makeSliceMessage({6, 4, 1}, z, xRamp));
  pnt end = makeMessage(EndMessage);
  cArray ftm(tFloat, 16, 1, 1);
  // Slots 0, 5, 10 and 15 form the unit diagonal. Setting slot 12 to 10 moves every vertex 10
  // along x, as the loop below expects.
  for (int i = 0; i < 16; i += 5) ftm.as<float>()[i] = 1.0f;
  ftm.as<float>()[12] = 10.0f;
  end.addArray("ftm", ftm);
  step.onEvent(end);
  const PlainMesh moved = readResultMesh(end);
  ASSERT_EQ(moved.vertices.size(), plain.vertices.size());
  for (std::size_t i = 0; i < plain.vertices.size(); ++i) {
    EXPECT_EQ(moved.vertices[i], plain.vertices[i] + (V3f{10, 0, 0}));
  }
  // Once the transform is applied, "ftm" and "eventType" are gone from the end message.
  EXPECT_FALSE(end.has("ftm"));
  EXPECT_FALSE(end.has("eventType"));
}

TEST(CpuXCreate, MalformedTransformRaisesAndKeepsTheEndMessage) {
  // The wrong shapes are 15 values, a 4 x 4 x 2 array of 32 values, and ints instead of floats.
  // Each one must throw and leave the end message as it was.
  for (const cArray& bad : {cArray(tFloat, 15, 1, 1), cArray(tFloat, 4, 4, 2), cArray(tInt, 16, 1, 1)}) {
    std::ostringstream quiet;
    DiagRedirect redirect(quiet);
    CpuXCreate step;
    step.onEvent(cubesHeader(6, 4, 0, 0));
    for (int32_t z = 0; z < 3; ++z) step.onEvent(makeSliceMessage({6, 4, 1}, z, xRamp));
    pnt end = makeMessage(EndMessage);
    end.addArray("ftm", bad);
    EXPECT_EQ(thrown([&] { step.onEvent(end); }), "CpuXCreate: \"ftm\" must be a tFloat array of 16 values");
    EXPECT_TRUE(end.has("ftm"));
    EXPECT_TRUE(end.has("eventType"));
  }
}

TEST(CpuXCreate, NonFiniteTransformRaisesAndKeepsTheEndMessage) {
  for (const float bad : {std::nanf(""), INFINITY, -INFINITY}) {
    std::ostringstream quiet;
    DiagRedirect redirect(quiet);
    CpuXCreate step;
    step.onEvent(cubesHeader(6, 4, 0, 0));
    for (int32_t z = 0; z < 3; ++z) step.onEvent(makeSliceMessage({6, 4, 1}, z, xRamp));
    pnt end = makeMessage(EndMessage);
    cArray ftm(tFloat, 16, 1, 1);
    // Starts from the unit matrix, then places one NaN or infinity in slot 13.
    for (int i = 0; i < 16; ++i) ftm.as<float>()[i] = i % 5 == 0 ? 1.0f : 0.0f;
    ftm.as<float>()[13] = bad;
    end.addArray("ftm", ftm);
    EXPECT_EQ(thrown([&] { step.onEvent(end); }), "CpuXCreate: \"ftm\" holds a value that is not finite") << bad;
    EXPECT_TRUE(end.has("ftm"));
  }
}

// A volume of noise makes a vertex or more per voxel: beyond the bounds the
// step stops with a message instead of growing without end.
TEST(CpuXCreate, MeshesBeyondTheBoundsAreRefused) {
  // Every pair of neighbouring samples crosses the level, so a 16-cube gives well over 1000
  // vertices and triangles.
  const auto checkerboard = [](int32_t x, int32_t y, int32_t z) {
    return static_cast<uint16_t>((x + y + z) % 2 == 0 ? 32768 + 100 : 32768 - 100);
  };
  const struct {
    int64_t maxVertices, maxTriangles;
    std::string message;
  } cases[] = {
      {1000, int64_t{1} << 23,
       "CpuXCreate: more than 1000 vertices: no scan surface has that many (is the volume noise, or the threshold "
       "wrong?)"},
      {int64_t{1} << 22, 1000,
       "CpuXCreate: more than 1000 triangles: no scan surface has that many (is the volume noise, or the threshold "
       "wrong?)"},
      {int64_t{1} << 22, int64_t{1} << 23, ""},
  };
  for (const auto& c : cases) {
    std::ostringstream quiet;
    DiagRedirect redirect(quiet);
    CpuXCreate step;
    step.maxVertices = c.maxVertices;
    step.maxTriangles = c.maxTriangles;
    pnt end;
    const std::string message = thrown([&] { end = streamVolume(step, cubesHeader(16, 16, 0, 0), {16, 16, 16}, checkerboard); });
    // thrown returns "<nothing thrown>" when the call throws nothing. The last case, with bounds
    // of 2^22 and 2^23, must pass.
    EXPECT_EQ(message, c.message.empty() ? "<nothing thrown>" : c.message);
    if (c.message.empty()) {
      // The "vert" array's ny is read as the vertex count.
      EXPECT_GT(end.child("meshes").item(0).child("vert").rCa().ny, 1000);
    }
  }
}

TEST(CpuXCreate, HeaderAndSlicesAreChecked) {
  std::ostringstream quiet;
  DiagRedirect redirect(quiet);
  CpuXCreate step;
  EXPECT_EQ(thrown([&] {
              step.onEvent(makeSliceMessage({4, 4, 1}, 0, xRamp));
            }),
            "CpuXCreate: slice before the stream header");
  // Slices with either side below 2, or 2048 x 1024, are refused. rfind(..., 0) == 0 checks only
  // that the message starts with the given text.
  for (const auto& size : {std::pair{1, 8}, std::pair{8, 1}, std::pair{0, 0}, std::pair{2048, 1024}}) {
    const std::string message = thrown([&] { step.onEvent(cubesHeader(size.first, size.second, 0, 0)); });
    EXPECT_EQ(message.rfind("CpuXCreate: slices must be at least 2 x 2", 0), 0u) << message;
  }
  pnt noStart = makeMessage(InitMessage);
  noStart.addInt("dataX", 4);
  noStart.addInt("dataY", 4);
  noStart.addInt("thresh", 0);
  EXPECT_EQ(thrown([&] { step.onEvent(noStart); }), "[startImage] not found");

  // After a valid 4 x 4 header, a 4 x 5 slice and a tShort slice are each refused with the same
  // message.
  step.onEvent(cubesHeader(4, 4, 0, 0));
  EXPECT_EQ(thrown([&] {
              step.onEvent(makeSliceMessage({4, 5, 1}, 0, xRamp));
            }),
            "CpuXCreate: slice \"data\" must be a tUshort array of 4 x 4 x 1");
  pnt shorts = makeMessage(DataMessage);
  shorts.addArray("data", cArray(tShort, 4, 4, 1));
  EXPECT_EQ(thrown([&] { step.onEvent(shorts); }), "CpuXCreate: slice \"data\" must be a tUshort array of 4 x 4 x 1");
}

TEST(CpuXCreate, LargeSlicePairsKeepEveryTriangle) {
  // A 3-D checkerboard makes every cube an ambiguous one of four triangles:
  // 519^2 cubes give more triangles than a fixed ring of 2^20 would hold.
  constexpr int32_t n = 520;
  // The sample is low where x + y + z is even, so neighbouring samples always alternate sides.
  const SampleFunction checker = [](int32_t x, int32_t y, int32_t z) {
    return uint16_t((x + y + z) % 2 == 0 ? 32768 - 100 : 32768 + 100);
  };
  const auto trianglesOf = [](std::size_t index) {
    std::size_t t = 0;
    while (kCubeTriangleTable[index][t] >= 0) t += 3;
    return t / 3;
  };
  // Cubes with i + j even have their corners 0, 2, 5, 7 low (index 0xa5),
  // the others 0x5a; no triangle collapses.
  const std::size_t cubes = (n - 1) * (n - 1);
  const std::size_t expected = trianglesOf(0xa5) * ((cubes + 1) / 2) + trianglesOf(0x5a) * (cubes / 2);
  const pnt end = runCubes(cubesHeader(n, n, 0, 0), {n, n, 2}, checker);
  // The "verti" array's ny is read as the triangle count.
  const auto triangles = static_cast<std::size_t>(end.child("meshes").item(0).child("verti").rCa().ny);
  EXPECT_GT(triangles, std::size_t{1} << 20);
  EXPECT_EQ(triangles, expected);
}

}  // namespace quorel
