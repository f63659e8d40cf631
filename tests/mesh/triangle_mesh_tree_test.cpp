/*
 * Tests the conversion between TriangleMesh values and the model tree. meshRoot builds a root
 * message holding one mesh under "meshes", and meshOfRoot reads a mesh back from such a root or
 * throws the model checks' message. The tests cover round trips of every mesh kind, the exact keys
 * written, a saved-file round trip, inheritance of a root-level vertex array, and the messages for
 * spoiled trees. tetrahedron and textured build the shared fixtures, and each table case runs
 * under SCOPED_TRACE so a failure names its case.
 */
#include "mesh/triangle_mesh_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "mesh/mesh_tree.h"
#include "mesh_fixtures.h"
#include "quorel/bio.h"
#include "quorel/chain.h"
#include "support/intern_records.h"

namespace quorel {

namespace {

// Four vertices with a different extent on each axis (1.5, 2.25, -3.125), so a swapped or
// mis-strided coordinate changes the result; each triangle is an index triple into vertices.
TriangleMesh tetrahedron() {
  TriangleMesh mesh;
  mesh.vertices = {{0, 0, 0}, {1.5f, 0, 0}, {0, 2.25f, 0}, {0, 0, -3.125f}};
  mesh.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  return mesh;
}

// Adds one texture coordinate per vertex and a 3 x 2 texture with the given channel count; texels
// count up by 0.125, so every float is distinct: with 4 channels the 24 floats run from 0 to
// 2.875.
TriangleMesh textured(int32_t channels) {
  TriangleMesh mesh = tetrahedron();
  mesh.textureCoordinates = {{0, 0, 0.5f}, {3, 0, 0.25f}, {0, 1, 1}, {2.5f, 1.5f, 0}};
  // 6 * channels floats: 3 texels per row times 2 rows, each texel holding channels floats.
  mesh.texture = MeshTexture{3, 2, channels, std::vector<float>(static_cast<std::size_t>(6 * channels))};
  for (std::size_t i = 0; i < mesh.texture->texels.size(); ++i) mesh.texture->texels[i] = 0.125f * static_cast<float>(i);
  return mesh;
}

// Every kind of mesh the scan hands on comes back from its tree the same.
TEST(TriangleMeshTree, EveryMeshComesBackFromItsTreeTheSame) {
  TriangleMesh withNormals = tetrahedron();
  withNormals.normals = {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, {0.5f, 0.5f, 0.5f}};
  TriangleMesh untextured = tetrahedron();
  // All-zero texture coordinates still count as present: the mesh must come back with four zero
  // vectors, not with none.
  untextured.textureCoordinates.assign(4, Imath::V3f(0.0f));
  TriangleMesh odd = tetrahedron();
  // The smallest denormal, negative zero and a value near the float limit must survive the trip
  // unchanged in value.
  odd.vertices[1] = {std::numeric_limits<float>::denorm_min(), -0.0f, 1e30f};
  const struct {
    const char* what;
    TriangleMesh mesh;
  } cases[] = {
      {"vertices and triangles", tetrahedron()},
      {"no triangles", TriangleMesh{{{1, 2, 3}}, {}, {}, {}, {}}},
      {"nothing", TriangleMesh{}},
      {"normals", withNormals},
      {"zero texture coordinates", untextured},
      {"grey texture", textured(1)},
      {"RGBA texture", textured(4)},
      {"extreme floats", odd},
  };
  // Each case is built into a tree and read back; the result must equal the source mesh field for
  // field.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pnt root = meshRoot(c.mesh);
    // Whatever the mesh, the root is an EndMessage named ROOT with exactly one entry in "meshes".
    EXPECT_EQ(root.child("eventType").rInt(), EndMessage);
    EXPECT_EQ(root.child("name").rString(), "ROOT");
    ASSERT_EQ(root.child("meshes").rNsa().size(), 1u);
    EXPECT_EQ(meshOfRoot(root), c.mesh);
  }
}

// The tree holds the keys and shapes the files and the readers know.
TEST(TriangleMeshTree, TheTreeHoldsTheModelKeys) {
  const TriangleMesh rgba = textured(4);
  const pnt mesh = meshRoot(rgba).child("meshes").item(0);
  // Vertices are stored flat as x, y, z per vertex in "vert", in vertex order.
  EXPECT_EQ(floatsOf(mesh, "vert"), (std::vector<float>{0, 0, 0, 1.5f, 0, 0, 0, 2.25f, 0, 0, 0, -3.125f}));
  // Triangles are stored flat in "verti" as three indices each, in triangle order.
  EXPECT_EQ(intsOf(mesh, "verti"), (std::vector<int32_t>{0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}));
  // One "textc" row per vertex: 4 rows for the 4 vertices.
  EXPECT_EQ(mesh.child("textc").rCa().ny, 4);
  // A 4-channel texture sets "RGBA" to 1; a one-channel texture omits the key, as the next lines
  // show.
  EXPECT_EQ(mesh.child("RGBA").rInt(), 1);
  const cArray& texture = mesh.child("texture").rCa();
  EXPECT_EQ(texture.type, tFloat);
  EXPECT_EQ(texture.nx, 12);  // 4 channels x 3 texels
  EXPECT_EQ(texture.ny, 2);
  // A mesh without normals writes no "norm" key at all.
  EXPECT_FALSE(mesh.has("norm"));
  EXPECT_FALSE(meshRoot(textured(1)).child("meshes").item(0).has("RGBA"));
  // thrown yields "<nothing thrown>" when the call returns normally, so the written tree passes
  // validateModel.
  EXPECT_EQ(thrown([&] { validateModel(meshRoot(rgba)); }), "<nothing thrown>");
}

// A tree as the steps write it, saved, read back and made a mesh and a tree
// again, is saved byte for byte the same.
TEST(TriangleMeshTree, ATreeThroughTheMeshIsSavedTheSame) {
  // A mesh node as the steps build it: four vertices and two triangles, followed by texture keys
  // added by hand.
  pnt mesh = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 2, 0, 2, 3});
  mesh.addArray("textc", floatArray({0, 0, 0, 4, 0, 0.5f, 0, 2, 1, 4, 2, 0.25f}));
  // The second argument sets the row width: 8 floats in a single row, read with RGBA as two texels
  // of four channels.
  mesh.addArray("texture", floatArray({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f}, 8));
  mesh.addInt("RGBA", 1);
  const pnt root = makeMessage(EndMessage);
  root.addString("name", "ROOT");
  cNameSpaceArray meshes;
  meshes.push_back(mesh);
  root.addNsa("meshes", meshes);

  TempDir dir;
  writeStream(dir.file("steps.ns"), {root});
  // Reads the first record back, turns it into a mesh and then into a tree again, and writes that
  // tree to a second file.
  writeStream(dir.file("again.ns"), {meshRoot(meshOfRoot(readInternRecords(dir.file("steps.ns")).at(0)))});
  // Byte equality requires meshRoot to write the same keys, types and order as the hand-built
  // tree.
  EXPECT_EQ(readWholeFile(dir.file("again.ns")), readWholeFile(dir.file("steps.ns")));
}

// The first mesh has only "verti"; its vertices come from the "vert" set on the root, not from the
// second mesh's own vertices.
TEST(TriangleMeshTree, TheFirstMeshWithTheVerticesInForce) {
  pnt first = pnt::make(tNameSpace);
  first.addArray("verti", intArray({2, 1, 0}));
  const pnt root = makeRoot({first, makeMesh({5, 5, 5, 6, 6, 6, 7, 7, 7}, {0, 1, 2})});
  root.addArray("vert", floatArray({0, 0, 0, 1, 0, 0, 0, 1, 0}));
  const TriangleMesh mesh = meshOfRoot(root);
  EXPECT_EQ(mesh.vertices, (std::vector<Imath::V3f>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  // Only the first mesh is read; the second mesh's triangle does not appear.
  EXPECT_EQ(mesh.triangles, (std::vector<Triangle>{{2, 1, 0}}));
}

// A malformed tree raises the model checks' messages and no mesh.
TEST(TriangleMeshTree, AMalformedTreeRaisesTheModelMessages) {
  // Each case spoils a fresh valid tree in one way and expects meshOfRoot to throw exactly the
  // given message.
  const struct {
    const char* what;
    std::function<void(pnt&)> spoil;
    const char* message;
  } cases[] = {
      {"no meshes (the Mesher found no surface)", [](pnt& r) { r.remove("meshes"); }, "[meshes] not found"},
      {"an empty list", [](pnt& r) { r.child("meshes").rNsa().clear(); }, "[meshes] not found"},
      {"not a list", [](pnt& r) { r.remove("meshes"); r.addInt("meshes", 1); }, "\"meshes\" is not a list"},
      {"index past the vertices",
       [](pnt& r) { r.child("meshes").item(0).child("verti").rCa().as<int32_t>()[3] = 4; },
       "mesh 0: a triangle index is out of range (4 vertices)"},
      {"no triangles", [](pnt& r) { r.child("meshes").item(0).remove("verti"); }, "mesh 0: [verti] not found"},
      {"no vertices", [](pnt& r) { r.child("meshes").item(0).remove("vert"); }, "mesh 0: no vertex array in force"},
      {"two-column vertices",
       [](pnt& r) {
         // The old "vert" is removed before a two-column array of 4 vertices is added under the
         // same key.
         r.child("meshes").item(0).remove("vert");
         r.child("meshes").item(0).addArray("vert", floatArray({0, 0, 1, 0, 0, 1, 1, 1}, 2));
       },
       "mesh 0: \"vert\" is not a float array 3 x N"},
      {"texture coordinates short",
       [](pnt& r) {
         // Three floats make one row, but the mesh has 4 vertices, so the message asks for 3 x 4.
         r.child("meshes").item(0).remove("textc");
         r.child("meshes").item(0).addArray("textc", floatArray({0, 0, 0}));
       },
       "mesh 0: \"textc\" is not a float array 3 x 4"},
      {"texture of part texels",
       [](pnt& r) {
         // A single row of 6 floats is 1.5 texels of 4 channels, since RGBA is still set, so it is
         // no image of 4 channels.
         r.child("meshes").item(0).remove("texture");
         r.child("meshes").item(0).addArray("texture", floatArray({0, 0, 0, 0, 0, 0}, 6));
       },
       "mesh 0: \"texture\" is not a float image of 4 channels"},
      {"root not a map", [](pnt& r) { r = pnt::make(tNameSpaceArray); }, "model root is not a map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh tree per case keeps the spoils from piling up.
    pnt root = meshRoot(textured(4));
    c.spoil(root);
    // thrown returns the message of the exception that meshOfRoot raises.
    EXPECT_EQ(thrown([&] { meshOfRoot(root); }), c.message);
  }
}

}  // namespace

}  // namespace quorel
