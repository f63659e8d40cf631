/*
 * Tests validateModel and xr_objects_info on meshes built in code. validateModel errors are
 * compared word for word and name the mesh by its list index. A mesh without its own vert array is
 * checked against the vertices of the mesh before it. xr_objects_info writes centre, size and
 * maxSize keys onto each mesh, sampling only every hundredth triangle once a mesh has 1000 or
 * more.
 */
#include "mesh/mesh_tree.h"

#include <gtest/gtest.h>

#include "mesh_fixtures.h"

namespace quorel {

namespace {

const std::vector<float> kTri = {0, 0, 0, 1, 0, 0, 0, 1, 0};

TEST(ValidateModel, AcceptsSharedVerticesAndPerVertexArrays) {
  pnt first = makeMesh(kTri, {0, 1, 2});
  first.addArray("norm", floatArray(kTri));
  first.addArray("textc", floatArray(kTri));
  pnt second = pnt::make(tNameSpace);
  second.addArray("verti", intArray({2, 1, 0}));
  EXPECT_EQ(thrown([&] { validateModel(makeRoot({first, second})); }), "<nothing thrown>");
  EXPECT_EQ(thrown([&] { validateModel(first); }), "<nothing thrown>");  // a root that is itself a mesh
}

TEST(ValidateModel, RejectsBadShapesAndIndices) {
  struct Case {
    const char* what;
    std::function<void(pnt&)> spoil;
    const char* message;
  } cases[] = {
      {"index past the vertices", [](pnt& m) { m.child("verti").rCa().as<int32_t>()[2] = 3; },
       "mesh 0: a triangle index is out of range (3 vertices)"},
      {"negative index", [](pnt& m) { m.child("verti").rCa().as<int32_t>()[0] = -1; },
       "mesh 0: a triangle index is out of range (3 vertices)"},
      {"no triangles", [](pnt& m) { m.remove("verti"); }, "mesh 0: [verti] not found"},
      {"float triangles",
       [](pnt& m) {
         m.remove("verti");
         m.addArray("verti", floatArray({0, 1, 2}));
       },
       "mesh 0: \"verti\" is not an int32 array 3 x M"},
      {"two-column vertices",
       [](pnt& m) {
         m.remove("vert");
         m.addArray("vert", floatArray({0, 0, 1, 0, 0, 1}, 2));
       },
       "mesh 0: \"vert\" is not a float array 3 x N"},
      {"short normals",
       [](pnt& m) {
         // Without normi, norm must have one item per vertex: 1 against 3 fails.
         m.addArray("norm", floatArray({0, 0, 1}));
       },
       "mesh 0: \"norm\" has 1 items for 3 vertices"},
      {"normi past norm",
       [](pnt& m) {
         m.addArray("norm", floatArray({0, 0, 1}));
         // With normi present, norm is reached through it instead, and index 1 is past its single
         // item.
         m.addArray("normi", intArray({0, 0, 1}));
       },
       "mesh 0: \"normi\" does not index \"norm\""},
      {"short textc",
       [](pnt& m) {
         m.addArray("textc", floatArray({0, 0, 1}));
       },
       "mesh 0: \"textc\" is not a float array 3 x 3"},
      {"RGBA texture of odd width",
       [](pnt& m) {
         m.addInt("RGBA", 1);
         // With RGBA set, a 3-column texture fails the 4-channel check.
         m.addArray("texture", floatArray({1, 1, 1}, 3));
       },
       "mesh 0: \"texture\" is not a float image of 4 channels"},
  };
  // Each case spoils a fresh one-triangle mesh, so exactly one fault is present and it is mesh 0.
  for (const auto& c : cases) {
    pnt mesh = makeMesh(kTri, {0, 1, 2});
    c.spoil(mesh);
    EXPECT_EQ(thrown([&] { validateModel(makeRoot({mesh})); }), c.message) << c.what;
  }
  pnt orphan = pnt::make(tNameSpace);
  orphan.addArray("verti", intArray({0, 1, 2}));
  // No earlier mesh supplies vertices, so there is nothing for the indices to refer to.
  EXPECT_EQ(thrown([&] { validateModel(makeRoot({orphan})); }), "mesh 0: no vertex array in force");
  pnt notMap = pnt::make(tNameSpace);
  notMap.addInt("meshes", 3);
  // A meshes key holding an int instead of a list is refused.
  EXPECT_EQ(thrown([&] { validateModel(notMap); }), "\"meshes\" is not a list");
}

TEST(ValidateModel, IndexLimitFollowsTheArrayInForce) {
  // The second mesh has no "vert": its indices must fit the first mesh's 3 vertices.
  pnt second = pnt::make(tNameSpace);
  second.addArray("verti", intArray({0, 1, 3}));
  EXPECT_EQ(thrown([&] {
              validateModel(makeRoot({makeMesh(kTri, {0, 1, 2}), second}));
            }),
            "mesh 1: a triangle index is out of range (3 vertices)");
}

// n triangles, triangle t with corners at x = t, so the bounds show which were visited.
pnt stripOfTriangles(int n) {
  std::vector<float> v;
  std::vector<int32_t> t;
  for (int i = 0; i < n; ++i) {
    v.insert(v.end(), {static_cast<float>(i), 0, 0, static_cast<float>(i), 1, 0, static_cast<float>(i), 0, 1});
    t.insert(t.end(), {3 * i, 3 * i + 1, 3 * i + 2});
  }
  return makeMesh(v, t);
}

TEST(ObjectsInfo, SamplesEveryHundredthTriangleAbove999) {
  struct Case {
    int triangles;
    float maxX;
  } cases[] = {{999, 998}, {1000, 900}, {1, 0}};
  // Sampled triangles sit at x = 0, 100, 200 and so on, so 1000 triangles reach x = 900 while 999,
  // all visited, reach 998. Since y and z always span 0 to 1, maxSize is at least 1.
  for (const auto& c : cases) {
    pnt root = makeRoot({stripOfTriangles(c.triangles)});
    xr_objects_info(root);
    const pnt& mesh = root.child("meshes").item(0);
    EXPECT_FLOAT_EQ(mesh.child("sizeX").rFloat(), c.maxX) << c.triangles;
    EXPECT_FLOAT_EQ(mesh.child("centerX").rFloat(), c.maxX / 2) << c.triangles;
    EXPECT_FLOAT_EQ(mesh.child("maxSize").rFloat(), std::max(c.maxX, 1.0f)) << c.triangles;
  }
}

TEST(ObjectsInfo, SharedVerticesRerunAndEmptyMesh) {
  pnt second = pnt::make(tNameSpace);
  second.addArray("verti", intArray({1, 2, 1}));
  pnt empty = makeMesh({}, {});
  pnt root = makeRoot({makeMesh(kTri, {0, 1, 2}), second, empty});
  xr_objects_info(root);
  xr_objects_info(root);  // keys are replaced, not duplicated
  const pnt& s = root.child("meshes").item(1);
  // The second mesh borrows the first's vertices; indices 1 and 2 pick (1,0,0) and (0,1,0), so x
  // spans 0 to 1 with centre 0.5.
  EXPECT_FLOAT_EQ(s.child("centerX").rFloat(), 0.5f);
  EXPECT_FLOAT_EQ(s.child("sizeY").rFloat(), 1.0f);
  const pnt& e = root.child("meshes").item(2);
  EXPECT_FLOAT_EQ(e.child("centerZ").rFloat(), 0.0f);
  // With no vertex, the expected bounds stay unset: size -2e30, maxSize 2e30, centre 0.
  EXPECT_FLOAT_EQ(e.child("sizeZ").rFloat(), -2e30f);
  EXPECT_FLOAT_EQ(e.child("maxSize").rFloat(), 2e30f);
  pnt bad = makeRoot({makeMesh(kTri, {0, 1, 2}), pnt::make(tNameSpace)});
  // The second mesh has no verti, so the call throws partway; the first mesh already holds its
  // keys.
  EXPECT_EQ(thrown([&] { xr_objects_info(bad); }), "[verti] not found");
  EXPECT_TRUE(bad.child("meshes").item(0).has("maxSize"));  // the meshes before keep their keys
}

}  // namespace

}  // namespace quorel
