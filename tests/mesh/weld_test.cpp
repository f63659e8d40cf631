#include "mesh/weld.h"

#include <gtest/gtest.h>

#include <set>

#include "mesh/vertex_map.h"
#include "mesh_fixtures.h"

namespace quorel {

namespace {

TEST(Weld, DuplicatedTrianglesMergeInKeyOrder) {
  pnt mesh = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 3, 4, 5});
  CapturedDiag out;
  remove_duplicated_vert(mesh.rNs());
  EXPECT_EQ(floatsOf(mesh, "vert"), (std::vector<float>{0, 0, 0, 0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(intsOf(mesh, "verti"), (std::vector<int32_t>{0, 2, 1, 0, 2, 1}));
  EXPECT_EQ(out.str(), "              3 rmap.mapV.size()\n              1 1\n              2 2\n");
}

TEST(Weld, GridSnapsDownward) {
  struct Case {
    float a, b;
    int vertices;
    float snappedA;
  } cases[] = {
      {0.00011f, 0.00019f, 1, 0.0001f},  // same cell
      {0.00009f, 0.00011f, 2, 0.0f},     // neighbouring cells, although closer
      {-0.00001f, 5.0f, 2, -0.0001f},    // toward minus infinity
  };
  for (const auto& c : cases) {
    pnt mesh = makeMesh({c.a, 0, 0, c.b, 0, 0, 0, 1, 0}, {0, 1, 2});
    CapturedDiag quiet;
    remove_duplicated_vert(mesh.rNs());
    EXPECT_EQ(mesh.child("vert").rCa().ny, c.vertices + 1) << c.a;
    EXPECT_FLOAT_EQ(floatsOf(mesh, "vert")[3 * intsOf(mesh, "verti")[0]], c.snappedA) << c.a;
  }
}

TEST(Weld, UnusedVertexDroppedAndPerVertexArraysFollow) {
  // Vertex 1 is unused; vertex 3 duplicates vertex 0.
  pnt mesh = makeMesh({0, 0, 0, 9, 9, 9, 1, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 2, 4, 3, 4, 2});
  mesh.addArray("norm", floatArray({10, 0, 0, 11, 0, 0, 12, 0, 0, 13, 0, 0, 14, 0, 0}));
  mesh.addArray("textc", floatArray({0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}));
  CapturedDiag quiet;
  remove_duplicated_vert(mesh.rNs());
  EXPECT_EQ(mesh.child("vert").rCa().ny, 3);
  // Key order: (0,0,0) from vertex 0, (0,1,0) from 4, (1,0,0) from 2.
  EXPECT_EQ(floatsOf(mesh, "norm"), (std::vector<float>{10, 0, 0, 14, 0, 0, 12, 0, 0}));
  EXPECT_EQ(floatsOf(mesh, "textc"), (std::vector<float>{0, 0, 0, 4, 4, 4, 2, 2, 2}));
  EXPECT_EQ(intsOf(mesh, "verti"), (std::vector<int32_t>{0, 2, 1, 0, 1, 2}));
}

// Two triangles of a square with their corners unshared, normals stored
// per corner as .x files do ("normi" naming normal 5 - c for corner c),
// and .x texture coordinates (2 per vertex).
TEST(Weld, NormalsFollowNormiAndTextureCoordinatesFollowTheVertices) {
  pnt mesh = makeMesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 3, 4, 5});
  mesh.addArray("norm", floatArray({0, 0, 10, 0, 0, 11, 0, 0, 12, 0, 0, 13, 0, 0, 14, 0, 0, 15}));
  mesh.addArray("normi", intArray({5, 4, 3, 2, 1, 0}));
  mesh.addArray("text", floatArray({0, 0, 1, 0.5f, 2, 1, 3, 1.5f, 4, 2, 5, 2.5f}, 2));
  CapturedDiag quiet;
  remove_duplicated_vert(mesh.rNs());
  // Key order: (0,0,0) first reached by corner 0, (0,1,0) by corner 5,
  // (1,0,0) by corner 1, (1,1,0) by corner 2.
  EXPECT_EQ(floatsOf(mesh, "vert"), (std::vector<float>{0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0}));
  EXPECT_EQ(intsOf(mesh, "verti"), (std::vector<int32_t>{0, 2, 3, 0, 3, 1}));
  EXPECT_EQ(floatsOf(mesh, "norm"), (std::vector<float>{0, 0, 15, 0, 0, 10, 0, 0, 14, 0, 0, 13}));
  EXPECT_FALSE(mesh.has("normi"));
  EXPECT_EQ(floatsOf(mesh, "text"), (std::vector<float>{0, 0, 5, 2.5f, 1, 0.5f, 2, 1}));
  EXPECT_EQ(mesh.child("text").rCa().nx, 2);
}

// Normals whose "normi" does not cover the triangles cannot follow: they
// stay as they are, still indexed by their "normi"; the rest is welded.
TEST(Weld, NormalsThatFitNoWayStay) {
  pnt mesh = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 1, 2, 3, 1, 2});
  mesh.addArray("norm", floatArray({0, 0, 1, 0, 0, 2}));
  mesh.addArray("normi", intArray({0, 0, 1}));  // one triangle of two
  mesh.addArray("textc", floatArray({0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}));
  CapturedDiag quiet;
  remove_duplicated_vert(mesh.rNs());
  EXPECT_EQ(mesh.child("vert").rCa().ny, 3);
  EXPECT_EQ(floatsOf(mesh, "norm"), (std::vector<float>{0, 0, 1, 0, 0, 2}));
  EXPECT_EQ(intsOf(mesh, "normi"), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(floatsOf(mesh, "textc"), (std::vector<float>{0, 0, 0, 2, 2, 2, 1, 1, 1}));
}

TEST(Weld, RejectsBeforeAnythingChanges) {
  struct Case {
    std::vector<float> vert;
    std::vector<int32_t> verti;
    const char* message;
  } cases[] = {
      {{0, 0, 0, NAN, 0, 0, 0, 1, 0}, {0, 1, 2}, "vertex coordinate nan cannot be welded"},
      {{0, 0, 0, INFINITY, 0, 0, 0, 1, 0}, {0, 1, 2}, "vertex coordinate inf cannot be welded"},
      {{0, 0, 0, 1e30f, 0, 0, 0, 1, 0}, {0, 1, 2}, "vertex coordinate 1e+30 cannot be welded"},
      {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 3}, "[verti] index 3 out of range (3 vertices)"},
  };
  for (const auto& c : cases) {
    pnt mesh = makeMesh(c.vert, c.verti);
    mesh.addArray("norm", floatArray(c.vert));
    CapturedDiag quiet;
    EXPECT_EQ(thrown([&] { remove_duplicated_vert(mesh.rNs()); }), c.message);
    EXPECT_EQ(intsOf(mesh, "verti"), c.verti);
    EXPECT_EQ(mesh.child("vert").rCa().ny, 3);
    EXPECT_EQ(mesh.child("norm").rCa().ny, 3);
  }
  pnt noVert = pnt::make(tNameSpace);
  noVert.addArray("verti", intArray({0, 1, 2}));
  EXPECT_EQ(thrown([&] { remove_duplicated_vert(noVert.rNs()); }), "[vert] not found");
}

TEST(Weld, LargeCoordinatesKeepDistinctKeys) {
  // Beyond the 32-bit range of scaled keys (|c| > 214748.3648) cells stay apart.
  pnt mesh = makeMesh({300000.0f, 0, 0, -300000.0f, 0, 0, 300000.0f, 0, 0}, {0, 1, 2});
  CapturedDiag quiet;
  remove_duplicated_vert(mesh.rNs());
  EXPECT_EQ(floatsOf(mesh, "vert"), (std::vector<float>{-300000.0f, 0, 0, 300000.0f, 0, 0}));
  EXPECT_EQ(intsOf(mesh, "verti"), (std::vector<int32_t>{1, 0, 1}));
}

TEST(Weld, JitteredTriangleSoupReassemblesTheGrid) {
  // Split a jittered grid into a soup of unshared corners, then weld it back.
  const int cols = 30, rows = 20;
  pnt grid = gridMesh(cols, rows, 0.2f);
  const auto v = floatsOf(grid, "vert");
  const auto t = intsOf(grid, "verti");
  std::vector<float> soup;
  std::vector<int32_t> corners;
  for (int32_t i : t) {
    soup.insert(soup.end(), {v[3 * i], v[3 * i + 1], v[3 * i + 2]});
    corners.push_back(static_cast<int32_t>(corners.size()));
  }
  pnt mesh = makeMesh(soup, corners);
  CapturedDiag quiet;
  remove_duplicated_vert(mesh.rNs());
  const auto welded = floatsOf(mesh, "vert");
  const auto idx = intsOf(mesh, "verti");
  ASSERT_EQ(welded.size() / 3, static_cast<std::size_t>((cols + 1) * (rows + 1)));
  ASSERT_EQ(idx.size(), t.size());
  for (std::size_t c = 0; c < idx.size(); ++c) {
    ASSERT_GE(idx[c], 0);
    ASSERT_LT(static_cast<std::size_t>(idx[c]), welded.size() / 3);
    for (int k = 0; k < 3; ++k) {
      const float moved = soup[3 * c + k] - welded[3 * idx[c] + k];
      EXPECT_GE(moved, -1e-6f);
      EXPECT_LE(moved, 1.0001e-4f);
    }
  }
  // Keys ascend with the new numbers.
  for (std::size_t i = 1; i < welded.size() / 3; ++i) {
    EXPECT_LT(VertexMap::quantize(&welded[3 * (i - 1)]), VertexMap::quantize(&welded[3 * i]));
  }
}

TEST(VertexMap, InsertFindAndMiss) {
  VertexMap map;
  const float a[] = {1, 2, 3}, b[] = {1.00001f, 2, 3}, c[] = {4, 5, 6};
  EXPECT_EQ(map.insert(a, 7), -1);
  EXPECT_EQ(map.insert(b, 8), 7);
  EXPECT_EQ(map.find(b), 7);
  EXPECT_EQ(thrown([&] { map.find(c); }), "error");
  for (int i = 0; i < 1000; ++i) {
    const float p[] = {static_cast<float>(i), 0, 0};
    map.insert(p, i);  // grows past its first table
  }
  EXPECT_EQ(map.size(), 1001u);  // (1, 2, 3) and 0..999 on the x axis
  const auto positions = map.renumber();
  EXPECT_EQ(positions.size(), 3003u);
  EXPECT_EQ(map.find(a), 2);  // key order: (0,0,0), (1,0,0), (1,2,3), (2,0,0), ...
}

}  // namespace

}  // namespace quorel
