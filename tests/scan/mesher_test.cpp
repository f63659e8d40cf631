/*
 * Tests the Mesher step by feeding it init headers, slices and end messages, either by hand or
 * through streamVolume. The tests check the error messages it raises, the header keys it reads and
 * its defaults, and the mesh it adds to the end message. The mesh_checks helpers read that mesh
 * and measure its closure, Euler characteristic and orientation. Some tests set mesh_iters to 1, 0
 * or -1 and then check a closed hull, bare tetrahedra or points only.
 */
#include "scan/surface/mesher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "quorel/diag.h"
#include "scan/surface/surface_modules.h"
#include "support/thrown.h"
#include "tests/scan/mesh_checks.h"
#include "tools/surface_volumes/surface_volumes.h"

namespace quorel {

using Imath::V3f;
using quorel::Triangle;

namespace {
constexpr float kShellRadius = 20.0f;
constexpr float kShellPeak = 3000.0f;
// 31.5 is the middle of voxels 0..63, so a shell of radius 20 stays well inside the 64-voxel cube.
constexpr float kCentre = 31.5f;

pnt headerOf(int32_t x, int32_t y) {
  pnt h = makeMessage(InitMessage);
  h.addInt("dataX", x);
  h.addInt("dataY", y);
  return h;
}

// Keeps the step beside its end message, so tests can read fields such as sliceCounter after the
// stream.
struct MesherRun {
  Mesher step;
  pnt end;
};

// Streams a volume (64^3 unless told) through a fresh Mesher with
// diagnostics silenced.
std::unique_ptr<MesherRun> runMesher(const pnt& header, const SampleFunction& sample, VolumeSize size = {64, 64, 64}) {
  std::ostringstream quiet;
  // Diagnostics go into quiet for the rest of this scope.
  DiagRedirect redirect(quiet);
  auto run = std::make_unique<MesherRun>();
  run->end = streamVolume(run->step, header, size, sample);
  return run;
}

SampleFunction shell() {
  return shellVolume(sphereDistance(kCentre, kCentre, kCentre, kShellRadius), kShellPeak, 3.0f);
}

// Measured in voxels, which holds only while fx, fy and fz stay at their default of 1.
float distanceToCentre(const V3f& v) { return (v - V3f{kCentre, kCentre, kCentre}).length(); }
}  // namespace

TEST(Mesher, FactoryMakesAnAnyDataStep) {
  std::unique_ptr<cChain> step(create_mesher());
  EXPECT_STREQ(step->className(), "Mesher");
  EXPECT_EQ(step->typeIn, "CPU::ANY");
  EXPECT_EQ(step->typeOut, "CPU::ANY");
  EXPECT_STREQ(getTypeInmesher(), "CPU::ANY");
  EXPECT_STREQ(getTypeOutmesher(), "CPU::ANY");
}

TEST(Mesher, HeaderShapeIsChecked) {
  struct Case {
    int32_t x, y;
  };
  // 16 x 24 is not square, and 12, 0, 2048 and -8 are square yet still refused; rfind(..., 0) == 0
  // tests only the prefix, so the message may go on after it.
  for (const Case c : {Case{16, 24}, Case{12, 12}, Case{0, 0}, Case{2048, 2048}, Case{-8, -8}}) {
    Mesher step;
    const std::string message = thrown([&] { step.init(headerOf(c.x, c.y)); });
    EXPECT_EQ(message.rfind("Mesher: slices must be square", 0), 0u) << c.x << " x " << c.y << ": " << message;
  }
  Mesher step;
  pnt h = makeMessage(InitMessage);
  h.addInt("dataX", 64);
  // A missing dataY raises the tree's lookup message, not one of Mesher's.
  EXPECT_EQ(thrown([&] { step.init(h); }), "[dataY] not found");
}

// NaN or infinite output factors would give a mesh of NaN coordinates.
TEST(Mesher, NonFiniteOutputFactorsRaise) {
  // Only fy is bad, so the message always begins with fx's value of 1.
  for (const float bad : {std::nanf(""), INFINITY}) {
    std::ostringstream quiet;
    DiagRedirect redirect(quiet);
    Mesher step;
    pnt h = headerOf(64, 64);
    pnt& bp = h.addNameSpace("bp", cNameSpace{});
    bp.addFloat("fx", 1.0f);
    bp.addFloat("fy", bad);
    bp.addFloat("fz", 1.0f);
    const std::string message = thrown([&] { step.init(h); });
    EXPECT_TRUE(message.starts_with("Mesher: \"bp\" factors must be finite (got 1, ")) << message;
  }
}

TEST(Mesher, HeaderKeysAndDefaults) {
  std::ostringstream quiet;
  DiagRedirect redirect(quiet);
  Mesher plain;
  plain.init(headerOf(64, 64));
  EXPECT_EQ(plain.mesh_iters, 8);
  EXPECT_EQ(plain.mesh_line, 25);
  EXPECT_EQ(plain.mesh_intes, 1000.0f);
  EXPECT_EQ(plain.mesh_thresh, 130.0f);
  EXPECT_EQ(plain.fx, 1.0f);

  pnt h = headerOf(64, 64);
  // A float of 25.9 and the default both give 25.
  h.addFloat("mesh_line", 25.9f);
  h.addInt("mesh_iters", 3);
  h.addFloat("mesh_thresh", 50.0f);
  h.addInt("mesh_intes", 7);  // wrong type: default stays
  pnt& bp = h.addNameSpace("bp", cNameSpace{});
  bp.addFloat("fx", 2.0f);
  bp.addFloat("fy", 3.0f);
  bp.addFloat("fz", 4.0f);
  Mesher keyed;
  keyed.init(h);
  EXPECT_EQ(keyed.mesh_line, 25);
  EXPECT_EQ(keyed.mesh_iters, 3);
  EXPECT_EQ(keyed.mesh_thresh, 50.0f);
  EXPECT_EQ(keyed.mesh_intes, 1000.0f);
  EXPECT_EQ(keyed.fx, 2.0f);
  EXPECT_EQ(keyed.fy, 3.0f);
  EXPECT_EQ(keyed.fz, 4.0f);

  // Without fz the whole bp set falls back to 1, even the fx and fy still given and the preset fx
  // of 9.
  bp.remove("fz");
  h.child("mesh_line").rFloat() = std::numeric_limits<float>::quiet_NaN();  // not an integer: default
  Mesher partial;
  partial.fx = 9.0f;
  partial.init(h);
  EXPECT_EQ(partial.fx, 1.0f);
  EXPECT_EQ(partial.fy, 1.0f);
  EXPECT_EQ(partial.fz, 1.0f);
  EXPECT_EQ(partial.mesh_line, 25);
}

TEST(Mesher, SliceOfAnotherShapeRaises) {
  std::ostringstream quiet;
  DiagRedirect redirect(quiet);
  Mesher step;
  EXPECT_EQ(thrown([&] {
              // A slice before init is refused before its shape is looked at.
              step.onEvent(makeSliceMessage({64, 64, 1}, 0, shell()));
            }),
            "Mesher: slice before the stream header");
  step.init(headerOf(64, 64));
  EXPECT_EQ(thrown([&] {
              step.onEvent(makeSliceMessage({64, 32, 1}, 0, shell()));
            }),
            "Mesher: slice \"data\" must be a tUshort array of 64 x 64 x 1");
  // Right shape, wrong element type: both type and shape are checked.
  pnt floats = makeMessage(DataMessage);
  floats.addArray("data", cArray(tFloat, 64, 64, 1));
  EXPECT_EQ(thrown([&] { step.onEvent(floats); }), "Mesher: slice \"data\" must be a tUshort array of 64 x 64 x 1");
}

TEST(Mesher, NothingBrightGivesNoMesh) {
  // 130 above the offset of 32768 equals the default mesh_thresh, and this gives no mesh.
  const SampleFunction dim = [](int32_t, int32_t, int32_t) { return uint16_t{32768 + 130}; };
  EXPECT_FALSE(runMesher(headerOf(64, 64), dim)->end.has("meshes"));
  // A bright block only in the first three slices is never collected.
  const SampleFunction early = [](int32_t x, int32_t y, int32_t z) {
    return uint16_t(z < 3 && x > 20 && x < 40 && y > 20 && y < 40 ? 40000 : 32768);
  };
  const auto run = runMesher(headerOf(64, 64), early);
  EXPECT_FALSE(run->end.has("meshes"));
  // The end message is left without a name as well.
  EXPECT_FALSE(run->end.has("name"));
}

TEST(Mesher, ShellBecomesAMeshOnTheShell) {
  const auto run = runMesher(headerOf(64, 64), shell());
  const PlainMesh mesh = readResultMesh(run->end);
  ASSERT_GT(mesh.triangles.size(), 500u);
  for (const V3f& v : mesh.vertices) EXPECT_NEAR(distanceToCentre(v), kShellRadius, 1.0f);
  for (const Triangle& t : mesh.triangles) {
    const V3f& a = mesh.vertices[static_cast<std::size_t>(t[0])];
    const V3f& b = mesh.vertices[static_cast<std::size_t>(t[1])];
    const V3f& c = mesh.vertices[static_cast<std::size_t>(t[2])];
    // Edges shorter than 25, more than the radius of 20, rule out triangles that span the inside
    // of the shell.
    EXPECT_LT(std::max({(a - b).length(), (b - c).length(), (a - c).length()}), 25.0f);
  }
}

TEST(Mesher, OnePassFromTheCentroidClosesTheShell) {
  // What the mesh making pass asks for: seen from inside, the hull of the
  // pushed points links every point with its angular neighbours, and every
  // triangle faces the view point.
  pnt h = headerOf(64, 64);
  h.addInt("mesh_iters", 1);
  const PlainMesh mesh = readResultMesh(runMesher(h, shell())->end);
  EXPECT_EQ(closedSurfaceFault(mesh.triangles), "");
  EXPECT_EQ(eulerCharacteristic(mesh.triangles), 2);
  // On a closed triangulated sphere, E = 3F/2 and V - E + F = 2 give F = 2V - 4; a tetrahedron has
  // V = 4 and F = 4.
  EXPECT_EQ(mesh.triangles.size(), 2 * mesh.vertices.size() - 4);
  const V3f centre{kCentre, kCentre, kCentre};
  for (const Triangle& t : mesh.triangles) {
    const V3f& a = mesh.vertices[static_cast<std::size_t>(t[0])];
    const V3f& b = mesh.vertices[static_cast<std::size_t>(t[1])];
    const V3f& c = mesh.vertices[static_cast<std::size_t>(t[2])];
    // The cross product follows the order a, b, c; a negative dot with the centroid's offset from
    // the centre means the normal points inward.
    EXPECT_LT((a - b).cross(b - c).dot((a + b + c) / 3.0f - centre), 0.0f);
  }
}

TEST(Mesher, OutputScaleAndTetrahedraWithoutPasses) {
  pnt h = headerOf(64, 64);
  h.addInt("mesh_iters", 0);
  pnt& bp = h.addNameSpace("bp", cNameSpace{});
  bp.addFloat("fx", 2.0f);
  bp.addFloat("fy", 1.0f);
  bp.addFloat("fz", 0.5f);
  const SampleFunction sample = shell();
  const PlainMesh mesh = readResultMesh(runMesher(h, sample)->end);
  // With no passes each point gives 5 vertices and 4 triangles. The first `points` vertices are
  // the points, and point i's four corners start at points + 4i.
  const std::size_t points = mesh.vertices.size() / 5;
  ASSERT_GT(points, 0u);
  ASSERT_EQ(mesh.vertices.size(), 5 * points);
  ASSERT_EQ(mesh.triangles.size(), 4 * points);
  for (std::size_t i = 0; i < points; ++i) {
    // Unscaled voxel, its value and the tetrahedron's size.
    const V3f p = mesh.vertices[i];
    // Dividing by fx = 2, fy = 1 and fz = 0.5 and rounding recovers the voxel.
    const int32_t x = static_cast<int32_t>(std::lround(p.x / 2.0f));
    const int32_t y = static_cast<int32_t>(std::lround(p.y));
    const int32_t z = static_cast<int32_t>(std::lround(p.z / 0.5f));
    // The size is the sample above 32768 over mesh_intes (1000), capped at 2.3; a sample of 34268
    // gives 1.5.
    const float t = std::min((static_cast<float>(sample(x, y, z)) - 32768.0f) / 1000.0f, 2.3f);
    const auto n = static_cast<int32_t>(points + 4 * i);
    const V3f top = mesh.vertices[static_cast<std::size_t>(n)];
    EXPECT_FLOAT_EQ(top.x, 2.0f * static_cast<float>(x));
    // The first corner is raised by t along z, the second by t along y, and both are scaled.
    EXPECT_FLOAT_EQ(top.z, 0.5f * (static_cast<float>(z) + t));
    EXPECT_FLOAT_EQ(mesh.vertices[static_cast<std::size_t>(n + 1)].y, static_cast<float>(y) + t);
    const Triangle first{n, n + 1, n + 2};
    EXPECT_EQ(mesh.triangles[4 * i], first);
  }
}

TEST(Mesher, NegativePassCountGivesPointsOnly) {
  pnt h = headerOf(64, 64);
  // A negative count gives the points with no triangles.
  h.addInt("mesh_iters", -1);
  const PlainMesh mesh = readResultMesh(runMesher(h, shell())->end);
  EXPECT_GT(mesh.vertices.size(), 0u);
  EXPECT_TRUE(mesh.triangles.empty());
}

TEST(Mesher, SlicesBeyondTheCubeAreIgnored) {
  // 16 x 16 slices make a grid of 16 slices; 24 bright slices must not
  // reach past it.
  pnt h = headerOf(16, 16);
  h.addInt("mesh_iters", -1);
  const SampleFunction slab = [](int32_t x, int32_t y, int32_t z) {
    // Each value lies 200..296 above the offset, over the threshold of 130, so every voxel is
    // bright.
    return uint16_t(32768 + 200 + ((x * 7 + y * 13 + z * 29) % 97));
  };
  const auto run = runMesher(h, slab, {16, 16, 24});
  // All 24 slices are counted, but no vertex lies at z of 16 or more.
  EXPECT_EQ(run->step.sliceCounter, 24);
  const PlainMesh mesh = readResultMesh(run->end);
  ASSERT_FALSE(mesh.vertices.empty());
  for (const V3f& v : mesh.vertices) EXPECT_LT(v.z, 16.0f);
}

TEST(Mesher, EndMessageThatHoldsAResultRaises) {
  std::ostringstream quiet;
  DiagRedirect redirect(quiet);
  Mesher step;
  step.onEvent(headerOf(64, 64));
  // Header and slices are sent by hand so that the test can build its own end message.
  for (int32_t z = 0; z < 64; ++z) step.onEvent(makeSliceMessage({64, 64, 1}, z, shell()));
  pnt end = makeMessage(EndMessage);
  end.addString("name", "mine");
  // The end message already has a name, so adding the result raises the tree's duplicate-key
  // message, and "mine" is kept.
  EXPECT_EQ(thrown([&] { step.onEvent(end); }), "[name] already found");
  EXPECT_EQ(end.child("name").rString(), "mine");
}

}  // namespace quorel
