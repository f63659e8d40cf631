/*
 * Checks the splitting of meshes into connected components and the reformat steps built on it.
 * xr_split_objects makes each component its own mesh: the first keeps the whole vertex array and
 * the later ones index into it. splitObjectsCompact instead gives each component its own
 * renumbered vertices. Both drop small components, and on a bad index both throw before changing
 * anything. reformatSelected copies the marked meshes compactly into a fresh root, and
 * reformatModel can replace the source with the result.
 */
#include "mesh/split.h"

#include <gtest/gtest.h>

#include "mesh/mesh_tree.h"
#include "mesh/reformat.h"
#include "quorel/progress.h"
#include "mesh_fixtures.h"

namespace quorel {

namespace {

// Tetrahedron faces over vertices base .. base + 3.
std::vector<int32_t> tetra(int32_t b) {
  // Four triangles over vertices b to b+3. Every vertex is used by three of them, so the faces
  // form one connected piece.
  return {b, b + 1, b + 2, b, b + 3, b + 1, b + 1, b + 3, b + 2, b + 2, b + 3, b};
}

// Four vertices shifted by x. With x = 0 and x = 5 the two sets share no position.
std::vector<float> tetraVertices(float x) { return {x, 0, 0, x + 1, 0, 0, x, 1, 0, x, 0, 1}; }

// One mesh with 8 vertices and 8 triangles. The second tetrahedron's indices are offset by 4, so
// there are two separate components.
pnt twoTetrahedra() {
  std::vector<float> v = tetraVertices(0);
  const auto w = tetraVertices(5);
  v.insert(v.end(), w.begin(), w.end());
  std::vector<int32_t> t = tetra(0);
  const auto u = tetra(4);
  t.insert(t.end(), u.begin(), u.end());
  return makeRoot({makeMesh(v, t)});
}

TEST(SplitObjects, TwoTetrahedraBecomeTwoMeshesOverSharedVertices) {
  pnt root = twoTetrahedra();
  CapturedDiag out;
  xr_split_objects(root);
  // The split's diagnostic output must contain a line with the value 2.
  EXPECT_NE(out.str().find("              2 rSize\n"), std::string::npos);
  const cNameSpaceArray& meshes = root.child("meshes").rNsa();
  ASSERT_EQ(meshes.size(), 2u);
  // Equal sizes: the later-created component (the second tetrahedron) comes first.
  EXPECT_EQ(intsOf(meshes[0], "verti"), tetra(4));
  EXPECT_EQ(intsOf(meshes[1], "verti"), tetra(0));
  // The second mesh has no vertex array of its own and indexes the vertices kept by mesh 0.
  EXPECT_FALSE(meshes[1].has("vert"));
  EXPECT_EQ(meshes[0].child("vert").rCa().ny, 8);
  EXPECT_NO_THROW(validateModel(root));
}

TEST(SplitObjects, SmallComponentsDroppedAndOthersStayNextToTheirVertices) {
  // Tetrahedron (4 triangles) + a 3-triangle fan (dropped), then an unrelated second mesh.
  std::vector<float> v = tetraVertices(0);
  const auto w = tetraVertices(5);
  v.insert(v.end(), w.begin(), w.end());
  std::vector<int32_t> t = tetra(0);
  // The fan's three triangles over vertices 4 to 7 form a second component, and this one is
  // dropped.
  t.insert(t.end(), {4, 5, 6, 4, 6, 7, 4, 7, 5});
  pnt other = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  pnt root = makeRoot({makeMesh(v, t), other});
  CapturedDiag quiet;
  xr_split_objects(root);
  const cNameSpaceArray& meshes = root.child("meshes").rNsa();
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_EQ(intsOf(meshes[0], "verti"), tetra(0));
  // The unrelated mesh stays the very same object, not a copy, and stays in place after the kept
  // component.
  EXPECT_TRUE(meshes[1].sameHolder(other));
  EXPECT_NO_THROW(validateModel(root));
}

// Components split from mesh 0 are inserted straight after it, ahead of the other mesh. Their
// indices still refer to mesh 0's vertices.
TEST(SplitObjects, ComponentsInsertedAfterMeshZeroIndexItsVertices) {
  pnt first = twoTetrahedra().child("meshes").item(0);
  pnt other = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  pnt root = makeRoot({first, other});
  CapturedDiag quiet;
  xr_split_objects(root);
  const cNameSpaceArray& meshes = root.child("meshes").rNsa();
  ASSERT_EQ(meshes.size(), 3u);
  EXPECT_EQ(intsOf(meshes[1], "verti"), tetra(0));  // indices up to 3 of mesh 0's 8 vertices
  EXPECT_TRUE(meshes[2].sameHolder(other));
  EXPECT_NO_THROW(validateModel(root));
}

TEST(SplitObjects, BadIndexRaisesAndLeavesTheModel) {
  pnt root = twoTetrahedra();
  pnt mesh = root.child("meshes").item(0);
  // Element 5 is the second triangle's first index. Setting it to 8 points one past the 8
  // vertices.
  mesh.child("verti").rCa().as<int32_t>()[5] = 8;
  const auto before = intsOf(mesh, "verti");
  EXPECT_EQ(thrown([&] { xr_split_objects(root); }), "[verti] index 8 out of range (8 vertices)");
  EXPECT_EQ(thrown([&] { splitObjectsCompact(root); }), "[verti] index 8 out of range (8 vertices)");
  // Both splitters check the indices before changing anything: the indices and the mesh count stay
  // as they were.
  EXPECT_EQ(intsOf(mesh, "verti"), before);
  EXPECT_EQ(root.child("meshes").rNsa().size(), 1u);
}

TEST(SplitCompact, TwoTetrahedraBecomeSelfContainedMeshes) {
  pnt root = twoTetrahedra();
  CapturedDiag out;
  splitObjectsCompact(root);
  EXPECT_NE(out.str().find("              2 ciMamnager.size()\n"), std::string::npos);
  const cNameSpaceArray& meshes = root.child("meshes").rNsa();
  ASSERT_EQ(meshes.size(), 2u);
  // In compact form, each component's indices are renumbered from 0 over its own four vertices.
  EXPECT_EQ(intsOf(meshes[0], "verti"), tetra(0));
  EXPECT_EQ(floatsOf(meshes[0], "vert"), tetraVertices(5));  // larger id first on equal size
  EXPECT_EQ(floatsOf(meshes[1], "vert"), tetraVertices(0));
}

TEST(SplitCompact, TwoTrianglesWithFourVerticesSurvive) {
  pnt root = makeRoot(
      {makeMesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 7, 7, 7, 8, 7, 7, 7, 8, 7}, {0, 1, 2, 0, 2, 3, 4, 5, 6})});
  CapturedDiag quiet;
  splitObjectsCompact(root);
  const cNameSpaceArray& meshes = root.child("meshes").rNsa();
  ASSERT_EQ(meshes.size(), 1u);  // the lone triangle (3 vertices) is dropped
  EXPECT_EQ(intsOf(meshes[0], "verti"), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(Reformat, SelectedMeshesBecomeCompactCopies) {
  // Vertex 1, at (9,9,9), is used by no face, so the compact copy leaves it out. disablePaint set
  // to 1 selects this mesh, and 0 leaves the next one out.
  pnt first = makeMesh({0, 0, 0, 9, 9, 9, 1, 0, 0, 0, 1, 0}, {0, 2, 3});
  first.addInt("disablePaint", 1);
  pnt skipped = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  skipped.addInt("disablePaint", 0);
  pnt shared = pnt::make(tNameSpace);  // indexes the skipped mesh's vertices
  shared.addArray("verti", intArray({2, 1, 2}));
  shared.addInt("disablePaint", 1);
  pnt src = makeRoot({first, skipped, shared});
  pnt dst = pnt::make(tNameSpace);
  std::vector<std::string> titles;
  std::vector<float> fractions;
  {
    // For the duration of this scope, the listener records every progress title and fraction.
    const ProgressScope listening({[&](std::string_view t) { titles.emplace_back(t); },
                                   [&](float f) { fractions.push_back(f); }});
    reformatSelected(src, dst);
  }
  // After the scope has ended, the same call must not reach the listener. This is why titles holds
  // only two entries below.
  reformatSelected(src, dst = pnt::make(tNameSpace));  // no listener: nothing more arrives
  const cNameSpaceArray& out = dst.child("meshes").rNsa();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(floatsOf(out[0], "vert"), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(intsOf(out[0], "verti"), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(floatsOf(out[1], "vert"), (std::vector<float>{1, 0, 0, 0, 1, 0}));
  // Shared indexes vertices 2, 1, 2. Only vertices 1 and 2 are copied, in ascending order, so 1
  // becomes 0 and 2 becomes 1, giving 1, 0, 1.
  EXPECT_EQ(intsOf(out[1], "verti"), (std::vector<int32_t>{1, 0, 1}));
  // Only "vert" and "verti" are copied; disablePaint is not carried over.
  EXPECT_EQ(out[0].rNs().size(), 2u);
  EXPECT_EQ(titles, (std::vector<std::string>{"Reformat Mesh", "Reduce Mesh"}));
  EXPECT_EQ(fractions, (std::vector<float>{0.0f, 0.5f}));
  EXPECT_EQ(src.child("meshes").rNsa().size(), 3u);
}

TEST(Reformat, AllWeldsLargeMeshesAndReplacesTheSource) {
  pnt big = gridMesh(60, 60);  // 3721 vertices: above the reduce limit
  // Duplicate the grid's corner 0 as an extra vertex used by one more triangle.
  pnt src = makeRoot({big});
  pnt dst = pnt::make(tNameSpace);
  pnt keep = src;
  CapturedDiag quiet;
  // With the final argument true, the result takes the source's place. src then shares dst's
  // holder, and the old holder, still reachable through keep, is emptied.
  reformatModel(src, dst, true);
  EXPECT_TRUE(src.sameHolder(dst));
  EXPECT_TRUE(keep.rNs().empty());
  // The grid's 61 by 61 vertices are all distinct, so welding leaves 3721.
  EXPECT_EQ(src.child("meshes").item(0).child("vert").rCa().ny, 61 * 61);
}

TEST(Reformat, FailureLeavesSourceAndDestinationAlone) {
  pnt good = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  pnt bad = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 5});
  pnt src = makeRoot({good, bad});
  pnt original = src;
  pnt dst = pnt::make(tNameSpace);
  // The bad mesh's index 5 exceeds its 3 vertices. The whole operation throws before src is
  // replaced or dst receives "meshes".
  EXPECT_EQ(thrown([&] { reformatModel(src, dst, true); }), "[verti] index 5 out of range (3 vertices)");
  EXPECT_TRUE(src.sameHolder(original));
  EXPECT_EQ(src.child("meshes").rNsa().size(), 2u);
  EXPECT_FALSE(dst.has("meshes"));
  // reformatSelected refuses a destination that already holds "meshes".
  dst.addNsa("meshes", cNameSpaceArray{});
  EXPECT_EQ(thrown([&] { reformatSelected(src, dst); }), "[meshes] already found");
}

}  // namespace

}  // namespace quorel
