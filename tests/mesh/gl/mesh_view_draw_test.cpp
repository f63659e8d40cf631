// Drawing: texels at the right pixels, colours, visibility rules, buffers.

#include <cstdlib>

#include "mesh/gl/view_fixture.h"

namespace quorel {

namespace {

// A 2 x 2 RGBA texture: row 0 red, green; row 1 blue, white.
cArray fourTexels() {
  return floatArray({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1}, 8);
}

// The whole view [0, 4]^2 mapped onto texels 0..2 in both directions.
pnt texturedQuad() {
  pnt mesh = quad(0, 0, 4, 4, 0);
  mesh.addArray("textc", floatArray({0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0}));
  mesh.addArray("texture", fourTexels());
  mesh.addInt("RGBA", 1);
  return mesh;
}

// The light is white, so a lit colour keeps its hue only as the channel
// that stands out.
bool reddish(Rgb p) { return p.r > p.g + 50 && p.r > p.b + 50; }
bool greenish(Rgb p) { return p.g > p.r + 50 && p.g > p.b + 50; }
bool bluish(Rgb p) { return p.b > p.r + 50 && p.b > p.g + 50; }
bool black(Rgb p) { return p.r < 10 && p.g < 10 && p.b < 10; }

bool near(Rgb p, Rgb want, int tolerance = 24) {
  return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
         std::abs(p.b - want.b) <= tolerance;
}

TEST_F(MeshViewTest, TexturedQuadShowsItsTexelsWhereTheyMap) {
  CapturedDiag quiet;
  view->showModel(makeRoot({texturedQuad()}));
  EXPECT_EQ(view->texture().type(), kTexF4x32);
  const RgbImage image = drawOrtho();
  // Quadrant centres sample texel centres (1 unit = 16 pixels = half a texel).
  EXPECT_TRUE(near(image.at(16, 16), {255, 0, 0}));
  EXPECT_TRUE(near(image.at(48, 16), {0, 255, 0}));
  EXPECT_TRUE(near(image.at(16, 48), {0, 0, 255}));
  EXPECT_TRUE(near(image.at(48, 48), {255, 255, 255}));
}

TEST_F(MeshViewTest, MeshWithoutTextureCoordinatesShowsItsLitColour) {
  // Beside a textured mesh whose texture replaced the view texture, and alone
  // with the ramp texture: neither samples a stray (dark) texel.
  for (const bool withTexturedNeighbour : {true, false}) {
    SCOPED_TRACE(withTexturedNeighbour);
    CapturedDiag quiet;
    pnt plain = quad(2, 0, 4, 4, 0);
    setColour(plain, 200, 200, 200);
    pnt textured = texturedQuad();
    textured.child("vert").rCa().as<float>()[3] = 2;  // the left half only
    textured.child("vert").rCa().as<float>()[6] = 2;
    pnt root = withTexturedNeighbour ? makeRoot({textured, plain}) : makeRoot({plain});
    view->showModel(root);
    const Rgb p = drawOrtho().at(48, 32);
    EXPECT_GT(p.r, 120);
    EXPECT_NEAR(p.r, p.g, 8);
    EXPECT_NEAR(p.g, p.b, 8);
  }
}

TEST_F(MeshViewTest, SelectedMeshColourAndSelectModeColumns) {
  CapturedDiag quiet;
  pnt left = quad(0, 0, 2, 4, 0);
  pnt right = quad(2, 0, 4, 4, 0);
  setColour(left, 0, 200, 0);
  setColour(right, 0, 0, 200);
  view->showModel(makeRoot({left, right}));
  view->selected = 0;

  const RgbImage normal = drawOrtho(false);
  EXPECT_TRUE(reddish(normal.at(16, 32)));  // (200, 16, 90) rather than green
  EXPECT_EQ(normal.count(greenish), 0);

  const RgbImage select = drawOrtho(true);
  EXPECT_EQ(select.count(greenish), 32 * 64 / 2);  // its own colour, every second column
  EXPECT_EQ(select.count(black), 32 * 64 / 2);
  EXPECT_TRUE(black(select.at(16, 32)) != black(select.at(17, 32)));
  EXPECT_EQ(select.count(bluish), 32 * 64);  // the other mesh whole
}

TEST_F(MeshViewTest, PaintStateDecidesWhichMeshesAreDrawn) {
  CapturedDiag quiet;
  pnt inner = quad(1, 1, 3, 3, 0);
  pnt outside = quad(3.5f, 3.5f, 4, 4, 0.5f);
  // A box of depth 2 around z = 0 (a tilted square), drawn last.
  pnt box = makeMesh({0.5f, 0.5f, -1, 3.2f, 0.5f, -1, 3.2f, 3.2f, 1, 0.5f, 3.2f, 1}, {0, 1, 2, 0, 2, 3});
  setColour(box, 0, 0, 250);
  setColour(inner, 0, 250, 0);
  setColour(outside, 250, 0, 0);
  view->showModel(makeRoot({inner, outside, box}));
  view->selected = 2;
  view->isolateSelected();  // the mesh outside the box is flagged
  EXPECT_EQ(outside.child("disablePaint").rInt(), 1);
  EXPECT_EQ(inner.child("disablePaint").rInt(), 0);

  view->selected = -1;
  const RgbImage shown = drawOrtho();
  EXPECT_EQ(shown.count(reddish), 0);
  EXPECT_GT(shown.count(greenish), 0);
  view->paintState = 1;  // now only the flagged mesh
  const RgbImage flagged = drawOrtho();
  EXPECT_EQ(flagged.count(reddish), 8 * 8);
  EXPECT_EQ(flagged.lit(), 8 * 8);
}

TEST_F(MeshViewTest, MinTrianglesHidesSmallMeshes) {
  struct Case {
    int32_t minTriangles;
    int triangles;
    bool drawn;
  };
  for (const Case c : {Case{3, 3, false}, Case{3, 4, true}, Case{0, 1, true}, Case{0, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.minTriangles << " / " << c.triangles);
    CapturedDiag quiet;
    std::vector<int32_t> triangles;
    for (int t = 0; t < c.triangles; ++t) triangles.insert(triangles.end(), {0, 1, 2});
    pnt mesh = makeMesh({0, 0, 0, 4, 0, 0, 0, 4, 0}, triangles);
    setColour(mesh, 200, 200, 200);
    view->showModel(makeRoot({mesh}));
    view->minTriangles = c.minTriangles;
    EXPECT_EQ(drawOrtho().lit() > 0, c.drawn);
  }
}

TEST_F(MeshViewTest, SplitPiecesDrawFromTheFirstMeshBuffer) {
  CapturedDiag trace;
  pnt first = quad(0, 0, 2, 4, 0);
  pnt piece = pnt::make(tNameSpace);
  first.child("vert").rCa() = floatArray({0, 0, 0, 2, 0, 0, 2, 4, 0, 0, 4, 0, 2, 0, 0, 4, 0, 0, 4, 4, 0, 2, 4, 0});
  piece.addArray("verti", intArray({4, 5, 6, 4, 6, 7}));
  setColour(first, 200, 200, 200);
  setColour(piece, 200, 200, 200);
  view->showModel(makeRoot({first, piece}));
  EXPECT_EQ(drawOrtho().lit(), 64 * 64);
  drawOrtho();
  EXPECT_FALSE(piece.has("vbo"));
  std::string text = trace.str();
  int vboiLines = 0;
  for (std::size_t at = text.find("\"vboi\""); at != std::string::npos; at = text.find("\"vboi\"", at + 1)) ++vboiLines;
  EXPECT_EQ(vboiLines, 2);  // one per mesh, on the first draw only
}

TEST_F(MeshViewTest, DisplayColourIsChosenOnceByMeshSize) {
  CapturedDiag quiet;
  pnt wide = quad(0, 0, 200, 140, 0);
  pnt tall = quad(0, 0, 100, 200, 0);
  view->showModel(makeRoot({wide, tall}));
  drawOrtho();
  const std::vector<int32_t> wideColour = intsOf(wide, "color");
  EXPECT_EQ(wideColour[2], 255);
  EXPECT_LT(wideColour[0], 128);
  EXPECT_LT(wideColour[1], 128);
  EXPECT_LT(intsOf(tall, "color")[2], 64);
  drawOrtho();
  EXPECT_EQ(intsOf(wide, "color"), wideColour);
}

TEST_F(MeshViewTest, BadNormalsEndTheFrameWithoutLeakingABuffer) {
  CapturedDiag quiet;
  const int before = liveBufferCount();
  pnt mesh = quad(0, 0, 4, 4, 0);
  mesh.addArray("norm", floatArray({0, 0, 1}));  // one normal for four vertices
  mesh.addInt("disablePaint", 0);
  setColour(mesh, 200, 200, 200);
  view->root = makeRoot({mesh});  // set directly: nothing checked the tree
  EXPECT_EQ(drawOrtho().lit(), 0);
  EXPECT_FALSE(mesh.has("vboi"));
  EXPECT_EQ(liveBufferCount(), before);  // the element buffer made first is gone too
}

TEST_F(MeshViewTest, ViewOwnsItsBuffersUntilReleased) {
  CapturedDiag quiet;
  const int before = liveBufferCount();
  view->showModel(makeRoot({quad(0, 0, 4, 4, 0)}));
  drawOrtho();
  EXPECT_EQ(liveBufferCount(), before + 2);
  view->releaseBuffers();
  EXPECT_EQ(liveBufferCount(), before);
  EXPECT_GT(drawOrtho().lit(), 0);  // rebuilt, not drawn from deleted names
  view.reset();
  EXPECT_EQ(liveBufferCount(), before);
}

TEST_F(MeshViewTest, SetModelChecksCopiesAndClearsTheSelection) {
  CapturedDiag quiet;
  view->showModel(makeRoot({quad(0, 0, 4, 4, 0)}));
  view->selected = 0;
  pnt bad = quad(0, 0, 4, 4, 0);
  bad.addArray("textc", floatArray({0, 0, 0}));  // one coordinate for four vertices
  const pnt shown = view->root;
  EXPECT_NE(thrown([&] { view->setModel(makeRoot({bad})); }), "<nothing thrown>");
  EXPECT_TRUE(view->root.sameHolder(shown));
  EXPECT_EQ(view->selected, 0);

  pnt good = quad(0, 0, 4, 4, 0);
  good.addInt("vbo", 12345);  // a name from another context
  const pnt source = makeRoot({good});
  view->setModel(source);
  EXPECT_EQ(view->selected, -1);
  const pnt& copied = view->root.child("meshes").item(0);
  EXPECT_FALSE(copied.has("vbo"));
  EXPECT_FALSE(copied.sameHolder(good));
  EXPECT_TRUE(good.has("vbo"));  // the source is left alone
}

TEST_F(MeshViewTest, ReleaseBuffersGuardedEmptiesTheView) {
  CapturedDiag quiet;
  const pnt root = makeRoot({quad(0, 0, 4, 4, 0)});
  view->showModel(root);
  drawOrtho();
  view->paintState = 1;
  view->selected = 0;
  view->releaseBuffersGuarded();
  EXPECT_TRUE(view->root.sameHolder(root));
  EXPECT_TRUE(root.rNs().empty());
  EXPECT_EQ(view->paintState, 0);
  EXPECT_EQ(view->selected, -1);
  EXPECT_EQ(drawOrtho().lit(), 0);
}

}  // namespace

}  // namespace quorel
