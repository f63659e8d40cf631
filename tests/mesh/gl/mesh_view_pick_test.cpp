// Picking through the matrices of the last draw, and model preparation.

#include "mesh/gl/view_fixture.h"

namespace quorel {

namespace {

// The camera covers [0,4] with 16 pixels a unit, so window (16,16) maps to x = 1 and, counted from
// the top, y = 4 - 1 = 3.
TEST_F(MeshViewTest, PickReturnsTheNearerMeshAndItsHitPoint) {
  // Seen from +z: z = 1 is nearer than z = 0, whichever comes first.
  for (const bool nearFirst : {true, false}) {
    SCOPED_TRACE(nearFirst);
    CapturedDiag quiet;
    pnt nearer = quad(0, 0, 4, 4, 1);
    pnt farther = quad(0, 0, 4, 4, 0);
    // Swapping the list order shows the pick follows depth, not order: the returned index is the
    // nearer mesh's position in the list.
    view->showModel(nearFirst ? makeRoot({nearer, farther}) : makeRoot({farther, nearer}));
    // pick works through the matrices of the last draw, so each case draws before it picks.
    drawOrtho();
    EXPECT_EQ(view->pick(16, 16, 0, 0.0f), nearFirst ? 0 : 1);
    EXPECT_NEAR(view->pickPoint[0], 1.0f, 1e-3);
    EXPECT_NEAR(view->pickPoint[1], 3.0f, 1e-3);  // window y counts from the top
    EXPECT_NEAR(view->pickPoint[2], 1.0f, 1e-3);
  }
}

TEST_F(MeshViewTest, PickSideSelectsTheFacing) {
  struct Case {
    int side;
    int expected;  // mesh 0 faces the viewer and lies behind mesh 1, which faces away
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 0}}) {
    SCOPED_TRACE(c.side);
    CapturedDiag quiet;
    // The second quad's reversed winding makes it face away from the viewer, at z = 1 in front of
    // mesh 0.
    view->showModel(makeRoot({quad(0, 0, 4, 4, 0), quad(0, 0, 4, 4, 1, true)}));
    drawOrtho();
    // Sides 0 and 1 both return mesh 1, the nearer one though it faces away; side 2 skips it and
    // returns mesh 0, which faces the viewer.
    EXPECT_EQ(view->pick(32, 32, c.side, 0.0f), c.expected);
  }
}

TEST_F(MeshViewTest, PickMissesHiddenAndAbsentMeshes) {
  CapturedDiag quiet;
  // Before any model is shown there is no meshes list, and pick returns -1 rather than failing.
  EXPECT_EQ(view->pick(32, 32, 0, 0.0f), -1);  // no "meshes"
  pnt mesh = quad(0, 0, 2, 2, 0);
  view->showModel(makeRoot({mesh}));
  drawOrtho();
  // The quad covers x and y from 0 to 2: window (48,16) is x = 3, y = 3, beside it, while (16,48)
  // is x = 1, y = 1, on it.
  EXPECT_EQ(view->pick(48, 16, 0, 0.0f), -1);  // beside it
  EXPECT_EQ(view->pick(16, 48, 0, 0.0f), 0);
  // Setting disablePaint to 1 hides the mesh from picking with no new draw in between.
  mesh.child("disablePaint").rInt() = 1;
  EXPECT_EQ(view->pick(16, 48, 0, 0.0f), -1);
}

TEST_F(MeshViewTest, ToggleOutsideViewportFlagsMeshesOutOfSight) {
  CapturedDiag quiet;
  pnt inside = quad(1, 1, 2, 2, 0);
  pnt outside = quad(6, 1, 7, 2, 0);
  view->showModel(makeRoot({inside, outside}));
  drawOrtho();
  // After the draw, the quad at x 6 to 7 lies outside the [0,4] view and is flagged with
  // disablePaint 1, while the one inside keeps 0.
  view->toggleOutsideViewport();
  EXPECT_EQ(inside.child("disablePaint").rInt(), 0);
  EXPECT_EQ(outside.child("disablePaint").rInt(), 1);
}

TEST_F(MeshViewTest, PrepareModelUploadsTheLastTextureAndMeasuresTheModel) {
  CapturedDiag quiet;
  pnt grey = quad(0, 0, 1, 1, 0);
  grey.addArray("texture", floatArray(std::vector<float>(3 * 2, 0.5f), 3));
  pnt colour = quad(2, 0, 4, 1, 2);
  // 2048 floats wide holds 512 RGBA texels of four floats each, by 512 rows; the view texture ends
  // up as this later mesh's 512 x 512, not the grey one's.
  colour.addArray("texture", floatArray(std::vector<float>(2048 * 512, 0.25f), 2048));
  colour.addInt("RGBA", 1);
  view->root = makeRoot({grey, colour});
  view->prepareModel(false, false, false);
  EXPECT_EQ(view->texture().width(), 512);
  EXPECT_EQ(view->texture().height(), 512);
  EXPECT_EQ(view->texture().type(), kTexF4x32);
  // Both quads together span x 0 to 4 and z 0 to 2, giving centre x 2 and z 1 and sizes 4 and 2.
  EXPECT_FLOAT_EQ(view->center[0], 2.0f);
  EXPECT_FLOAT_EQ(view->center[2], 1.0f);
  EXPECT_FLOAT_EQ(view->scale[0], 4.0f);
  EXPECT_FLOAT_EQ(view->scale[2], 2.0f);
  EXPECT_EQ(grey.child("disablePaint").rInt(), 0);
}

TEST_F(MeshViewTest, PrepareModelGivesEveryOwnVertexArrayOneNormalEach) {
  CapturedDiag quiet;
  pnt first = quad(0, 0, 1, 1, 0);
  first.addArray("norm", floatArray({5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}));  // from a file: replaced
  pnt indexed = quad(2, 0, 3, 1, 0);
  indexed.addArray("norm", floatArray({0, 0, 1}));  // one normal for all corners (.x "normi")
  indexed.addArray("normi", intArray({0, 0, 0, 0, 0, 0}));
  pnt own = quad(2, 2, 3, 3, 0);
  own.addArray("norm", floatArray({0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}));  // one per vertex: kept
  view->root = makeRoot({first, indexed, own});
  view->prepareModel(false, false, false);
  EXPECT_EQ(floatsOf(first, "norm")[0], 0);
  EXPECT_GT(floatsOf(first, "norm")[2], 0);
  // The one normal shared through normi is expanded to four rows, one per vertex.
  EXPECT_EQ(indexed.child("norm").rCa().ny, 4);
  EXPECT_EQ(floatsOf(own, "norm")[1], 1);
  EXPECT_GT(drawOrtho().lit(), 0);
}

TEST_F(MeshViewTest, ShowModelKeepsTheShownModelWhenPreparationFails) {
  CapturedDiag quiet;
  view->showModel(makeRoot({quad(0, 0, 4, 4, 0)}));
  const pnt shown = view->root;
  const float centre = view->center[0];
  pnt huge = quad(0, 0, 1, 1, 0);
  // Both bad roots, a texture 2^17 floats wide and a mesh with indices but no vertices, must make
  // showModel throw.
  huge.addArray("texture", floatArray(std::vector<float>(1 << 17, 0.5f), 1 << 17));  // wider than any GL texture
  pnt onlyIndices = pnt::make(tNameSpace);
  onlyIndices.addArray("verti", intArray({0, 1, 2}));
  for (const pnt& bad : {makeRoot({huge}), makeRoot({onlyIndices})}) {
    EXPECT_NE(thrown([&] { view->showModel(bad); }), "<nothing thrown>");
    // After each failure the shown root, its centre and the view texture's width keep their
    // earlier values, and the old model still draws.
    EXPECT_TRUE(view->root.sameHolder(shown));
    EXPECT_EQ(view->center[0], centre);
    EXPECT_EQ(view->texture().width(), kViewTextureSide);
  }
  EXPECT_GT(drawOrtho().lit(), 0);
}

}  // namespace

}  // namespace quorel
