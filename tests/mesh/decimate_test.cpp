/*
 * Tests of sMesh decimation on small fixture meshes. sMesh takes over the children of the mesh
 * namespace it is built from, collapses vertices whose weight or angle falls below a threshold
 * onto an existing neighbour, and puts vert and verti back with writeBack. The tests read counts
 * from the captured diagnostic text and check the written-back arrays. They also check that a
 * second pass on the same sMesh, or an index out of range, throws.
 */
#include "mesh/decimate.h"

#include <gtest/gtest.h>

#include <set>

#include "mesh_fixtures.h"

namespace quorel {

namespace {

// Centre (0,0,0) and the ring (1,0,0), (0,1,0), (-1,0,0), (0,-1,0).
pnt flatFan() {
  // Four triangles around vertex 0, every one of them flat in z = 0.
  return makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0}, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1});
}

TEST(Decimate, FlatFanCollapsesItsCentre) {
  pnt mesh = flatFan();
  // The sMesh lives in an inner block so that its destructor has printed "~sMesh" before the
  // captured text is read.
  CapturedDiag out;
  {
    sMesh s(mesh);
    // Building the sMesh empties the namespace; writeBack later restores its two children.
    EXPECT_TRUE(mesh.rNs().empty());
    EXPECT_EQ(s.decimateByWeight(0.001f), 1);
    s.writeBack(mesh);
  }
  const std::string text = out.str();
  EXPECT_NE(text.find("              0 maxSumm\n              0 minSumm\n"), std::string::npos);
  EXPECT_NE(text.find("              5 vertexCount\n              1 deleted\n"), std::string::npos);
  EXPECT_NE(text.find("        ~sMesh  \"~sMesh \"\n"), std::string::npos);
  // The centre went onto ring vertex (1,0,0) (first of the equally near, by number).
  EXPECT_EQ(floatsOf(mesh, "vert"), (std::vector<float>{1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0}));
  // After the centre is merged onto vertex 1, triangles (1,1,2) and (1,4,1) degenerate and are
  // dropped. (1,2,3) and (1,3,4) are left, which become (0,1,2) and (0,2,3) once the numbers close
  // the gap.
  EXPECT_EQ(intsOf(mesh, "verti"), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(mesh.rNs().size(), 2u);
}

TEST(Decimate, ThresholdsAreStrict) {
  struct Case {
    bool byAngle;
    float threshold;
    int collapsed;
  } cases[] = {
      {false, 0.0f, 0},  // weight 0 is not below 0
      {true, -2.0f, 0},  // no cosine below -2
      {true, 2.0f, 1},   // every vertex marked; the centre goes first, its neighbours stay
  };
  for (const auto& c : cases) {
    pnt mesh = flatFan();
    CapturedDiag quiet;
    sMesh s(mesh);
    EXPECT_EQ(c.byAngle ? s.decimateByAngle(c.threshold) : s.decimateByWeight(c.threshold), c.collapsed)
        << c.byAngle << " " << c.threshold;
  }
}

TEST(Decimate, DegenerateAndUnusedVerticesDroppedOnConstruction) {
  // Triangle 1 repeats an index; vertex 3 is used only by it, vertex 4 by nothing.
  pnt mesh = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 6, 6, 6}, {0, 1, 2, 3, 3, 0});
  CapturedDiag out;
  // Triangle (3,3,0) is dropped as degenerate, which leaves vertices 3 and 4 unused.
  sMesh s(mesh);
  EXPECT_NE(out.str().find("              1 DegenerateTris\n"), std::string::npos);
  EXPECT_EQ(s.vertices().size(), 3u);
  EXPECT_EQ(s.triangles().size(), 1u);
}

TEST(Decimate, ZeroDistanceStillCollapses) {
  // A flat fan whose centre sits exactly on a duplicate of itself in the ring.
  pnt mesh =
      makeMesh({0, 0, 0, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0, 1, 0, 0}, {0, 1, 5, 0, 5, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1});
  CapturedDiag out;
  sMesh s(mesh);
  EXPECT_GE(s.decimateByAngle(2.0f), 1);
  EXPECT_NE(out.str().find("zero dist!!"), std::string::npos);
}

TEST(Decimate, SecondPassAndBadInputAreRefused) {
  pnt mesh = flatFan();
  CapturedDiag quiet;
  sMesh s(mesh);
  s.decimateByWeight(0.001f);
  EXPECT_EQ(thrown([&] { s.decimateByAngle(2.0f); }),
            "sMesh: one decimation pass per mesh; build a new sMesh from the written-back mesh");
  pnt bad = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 3});
  EXPECT_EQ(thrown([&] { sMesh t(bad); }), "[verti] index 3 out of range (3 vertices)");
  // The refused construction leaves vert and verti in the namespace.
  EXPECT_EQ(bad.rNs().size(), 2u);  // untouched
}

TEST(Decimate, NanVertexWithoutCandidateStaysInUse) {
  // The centre's neighbours are all at NaN distance: no candidate, so it must stay.
  pnt mesh = makeMesh({0, 0, 0, NAN, 0, 0, 0, NAN, 0, NAN, 0, 0, 0, NAN, 0}, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1});
  CapturedDiag quiet;
  sMesh s(mesh);
  s.decimateByAngle(2.0f);
  s.writeBack(mesh);
  const auto idx = intsOf(mesh, "verti");
  for (int32_t i : idx) EXPECT_LT(i, mesh.child("vert").rCa().ny);
  // All four triangles survive, as 12 indices.
  EXPECT_EQ(idx.size(), 12u);
}

void expectSubsetAndInRange(const pnt& before, const pnt& after) {
  const auto in = floatsOf(before, "vert");
  std::set<std::array<float, 3>> original;
  for (std::size_t i = 0; i < in.size(); i += 3) original.insert({in[i], in[i + 1], in[i + 2]});
  const auto out = floatsOf(after, "vert");
  // Collapsing only moves a vertex onto an existing one, so every output position must equal some
  // input position exactly.
  for (std::size_t i = 0; i < out.size(); i += 3) EXPECT_TRUE(original.count({out[i], out[i + 1], out[i + 2]}));
  const int32_t n = after.child("vert").rCa().ny;
  for (int32_t i : intsOf(after, "verti")) {
    ASSERT_GE(i, 0);
    ASSERT_LT(i, n);
  }
}

TEST(Decimate, JitteredFlatGridStaysFlatAndShrinks) {
  pnt grid = gridMesh(20, 20, 0.2f);
  pnt copy = pnt::make(tNameSpace);
  // The copy is taken first, because sMesh empties the namespace it is given.
  copy.copyFrom(grid);
  CapturedDiag quiet;
  sMesh s(grid);
  const int collapsed = s.decimateByWeight(0.01f);
  s.writeBack(grid);
  EXPECT_GT(collapsed, 50);
  // A 20 by 20 grid has 21 * 21 vertices, and each collapse removes exactly one of them.
  EXPECT_EQ(grid.child("vert").rCa().ny, 21 * 21 - collapsed);
  expectSubsetAndInRange(copy, grid);
  for (std::size_t i = 2; i < floatsOf(grid, "vert").size(); i += 3) EXPECT_EQ(floatsOf(grid, "vert")[i], 0.0f);
}

TEST(Decimate, IcosphereKeepsItsCurvedVertices) {
  pnt sphere = icosphere(3);  // 642 vertices, 1280 triangles, no flat region
  pnt copy = pnt::make(tNameSpace);
  copy.copyFrom(sphere);
  CapturedDiag quiet;
  sMesh s(sphere);
  EXPECT_EQ(s.decimateByWeight(1e-5f), 0);
  s.writeBack(sphere);
  EXPECT_EQ(sphere.child("vert").rCa().ny, 642);
  EXPECT_EQ(sphere.child("verti").rCa().ny, 1280);

  pnt again = pnt::make(tNameSpace);
  again.copyFrom(copy);
  // A fresh sMesh on a fresh copy, since each sMesh allows one pass; the loose threshold 1.0 must
  // collapse at least some vertices.
  sMesh loose(again);
  const int collapsed = loose.decimateByWeight(1.0f);
  loose.writeBack(again);
  EXPECT_GT(collapsed, 0);
  EXPECT_EQ(again.child("vert").rCa().ny, 642 - collapsed);
  expectSubsetAndInRange(copy, again);
}

}  // namespace

}  // namespace quorel
