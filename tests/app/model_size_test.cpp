// The shown model's size on the status line: the bounds of what its
// triangles use, board cells times the cell's millimetres.

#include <gtest/gtest.h>

#include <string>

#include "app/status/latin1_text.h"
#include "app/status/model_size.h"
#include "mesh/mesh_fixtures.h"
#include "tools/model_samples/textured_sphere.h"

namespace quorel {

namespace {

// Meshes together 4 x 4 x 4.05 cells from (1, 2, 0), with a vertex far
// away that no triangle uses; the last one uses the second's vertices (the
// array in force).
pnt threeMeshes() {
  pnt shared = pnt::make(tNameSpace);
  shared.addArray("verti", intArray({2, 1, 0}));
  return makeRoot({makeMesh({1, 2, 0, 5, 2, 0, 1, 6, 0, 100, 100, 100}, {0, 1, 2}),
                   makeMesh({1, 2, 0, 3, 4, 4.05f, 2, 2, 2}, {0, 0, 0}), shared});
}

struct SizeCase {
  const char* name;
  pnt root;
  double cellMm;
  std::string line;
};

TEST(ModelSize, TheStatusLineGivesTheSizeInMillimetres) {
  const float origin[3] = {5.5f, 3.0f, 2.0f};
  const SizeCase cases[] = {
      {"box", threeMeshes(), 19.05, "Mesh: 2 triangles, 76 \u00d7 76 \u00d7 77 mm"},
      {"sphere", texturedSphere(24, 32, 2.0f, origin, 8), 19.05, "Mesh: 2 triangles, 76 \u00d7 76 \u00d7 76 mm"},
      {"another print", texturedSphere(24, 32, 2.0f, origin, 8), 10.0, "Mesh: 2 triangles, 40 \u00d7 40 \u00d7 40 mm"},
      {"small", texturedSphere(24, 32, 0.2f, origin, 8), 19.05, "Mesh: 2 triangles, 7.6 \u00d7 7.6 \u00d7 7.6 mm"},
      {"no meshes", pnt::make(tNameSpace), 19.05, "Mesh: 2 triangles"},
      {"no triangles", makeRoot({makeMesh({1, 2, 3}, {})}), 19.05, "Mesh: 2 triangles"},
  };
  for (const SizeCase& c : cases) EXPECT_EQ(withModelSize("Mesh: 2 triangles", c.root, c.cellMm), c.line) << c.name;
}

TEST(ModelSize, IndicesOutsideTheirVerticesArePassedOver) {
  const pnt root = makeRoot({makeMesh({0, 0, 0, 1, 2, 3}, {0, 1, 7, -1, 1, 0})});
  const Imath::Box3d bounds = modelBounds(root);
  EXPECT_EQ(bounds.min, Imath::V3d(0, 0, 0));
  EXPECT_EQ(bounds.max, Imath::V3d(1, 2, 3));
}

TEST(Latin1Text, Utf8BecomesTheBitmapFontsBytes) {
  const struct {
    std::string utf8, latin1;
  } cases[] = {
      {"76 \u00d7 77 mm", "76 \xd7 77 mm"},
      {"caf\u00e9.ns", "caf\xe9.ns"},
      {"\u20ac and \U0001F600", "? and ?"},         // beyond the font
      {"caf\xe9.ns", "caf\xe9.ns"},                  // a name in an 8-bit encoding
      {"cut \xc3", "cut \xc3"},                      // a character cut short
      {"\xe2\x82x", "\xe2\x82x"},                    // a lead without its followers
  };
  for (const auto& c : cases) EXPECT_EQ(latin1Of(c.utf8), c.latin1) << c.utf8;
}

}  // namespace

}  // namespace quorel
