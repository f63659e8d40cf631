/*
 * Checks the .obj and .x text writers against exact expected output. It also checks that a bad
 * mesh throws before any byte is written, that SaveAs exports only marked meshes and keeps the old
 * file when the export fails, and that saveModel refuses non-finite coordinates in every format.
 * The helpers send writer output to a string so the tests can compare it whole.
 */
#include "mesh/io/text_writers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "mesh/io/marked_exports.h"
#include "mesh/io/model_saving.h"
#include "mesh_fixtures.h"

namespace quorel {

namespace {

const std::vector<float> kTri = {0, 0, 0, 1, 0, 0, 0, 1, 0};

template <class Write>
std::string written(const pnt& root, Write write) {
  std::ostringstream out;
  write(root, out);
  return out.str();
}

std::string obj(const pnt& root) {
  // The lambdas pick the stream overloads of writeObj and writeX; a file-path overload is used
  // further down.
  return written(root, [](const pnt& r, std::ostream& o) { writeObj(r, o); });
}
std::string xText(const pnt& root) {
  return written(root, [](const pnt& r, std::ostream& o) { writeX(r, o); });
}

// The fixed opening that every .x output starts with, ending inside a frame with an identity
// matrix. This is why each expected text closes two braces after a mesh.
const std::string kXHead =
    "xof 0302txt 0064\n# This DirectX file was written by a Pelto... product\nHeader {\n\t1;\n\t0;\n\t1;\n\t}\n"
    "Frame Patient123 {\t\t\tFrameTransformMatrix {\t\t\t\t1.000000, 0.000000, 0.000000, 0.000000,\t\t\t\t0.000000, "
    "1.000000, 0.000000, 0.000000,\t\t\t\t0.000000, 0.000000, 1.000000, 0.000000,\t\t\t\t0.000000, 0.000000, "
    "0.000000, 1.000000;;\t\t\t}\t\t\t\n";

// In .obj, indices are 1-based and carry on across meshes: the second mesh's 0, 1, 0 becomes 4 5 4
// after the first mesh's 3 vertices. Normals are written only when their count matches the
// vertices, and their numbering counts only the normals written. Coordinates appear with six
// significant digits, so 1234.567 is written as 1234.57.
TEST(WriteObj, Table) {
  pnt withNormals = makeMesh(kTri, {0, 1, 2});
  withNormals.addArray("norm", floatArray({0, 0, 1, 0, 0, 1, 0, 0, 1}));
  pnt shortNormals = makeMesh(kTri, {0, 1, 2});
  shortNormals.addArray("norm", floatArray({0, 0, 1}));
  struct Case {
    const char* what;
    pnt root;
    std::string text;
  } cases[] = {
      {"one triangle", makeRoot({makeMesh(kTri, {0, 1, 2})}), "g patient1 \nv 0 0 0 \nv 1 0 0 \nv 0 1 0 \nf 1 2 3 \n"},
      {"root as mesh", makeMesh(kTri, {0, 1, 2}), "g patient1 \nv 0 0 0 \nv 1 0 0 \nv 0 1 0 \nf 1 2 3 \n"},
      {"normals", makeRoot({withNormals}),
       "g patient1 \nv 0 0 0 \nv 1 0 0 \nv 0 1 0 \nvn 0 0 1 \nvn 0 0 1 \nvn 0 0 1 \nf 1//1 2//2 3//3 \n"},
      {"normals of another count are skipped", makeRoot({shortNormals}),
       "g patient1 \nv 0 0 0 \nv 1 0 0 \nv 0 1 0 \nf 1 2 3 \n"},
      {"second mesh offsets",
       makeRoot({makeMesh(kTri, {0, 1, 2}), makeMesh({0.5f, 12.25f, -3, 1234.567f, 1e-5f, 1e6f}, {0, 1, 0})}),
       "g patient1 \nv 0 0 0 \nv 1 0 0 \nv 0 1 0 \nf 1 2 3 \ng patient2 \nv 0.5 12.25 -3 \nv 1234.57 1e-05 1e+06 \nf 4 "
       "5 4 \n"},
      {"normal numbering skips meshes without normals", makeRoot({makeMesh(kTri, {0, 1, 2}), withNormals}),
       "g patient1 \nv 0 0 0 \nv 1 0 0 \nv 0 1 0 \nf 1 2 3 \ng patient2 \nv 0 0 0 \nv 1 0 0 \nv 0 1 0 \n"
       "vn 0 0 1 \nvn 0 0 1 \nvn 0 0 1 \nf 4//1 5//2 6//3 \n"},
      {"empty list", makeRoot({}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(obj(c.root), c.text) << c.what;
}

// In .x, indices stay 0-based, and the normals form their own block nested inside the mesh. An
// empty mesh writes zero counts.
TEST(WriteX, Table) {
  pnt withNormals = makeMesh(kTri, {0, 1, 2});
  withNormals.addArray("norm", floatArray({0, 0, 1, 0, 0, 1, 0, 0, 1}));
  const std::string triangle = "Mesh Patient-1 {\n3;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n1;\n3;0,1,2;;\n";
  struct Case {
    const char* what;
    pnt root;
    std::string text;
  } cases[] = {
      {"one triangle", makeRoot({makeMesh(kTri, {0, 1, 2})}), kXHead + triangle + "} \n} \n"},
      {"root as mesh", makeMesh(kTri, {0, 1, 2}), kXHead + triangle + "} \n} \n"},
      {"normals", makeRoot({withNormals}),
       kXHead + triangle + "MeshNormals {\n3;\n0;0;1;,\n0;0;1;,\n0;0;1;;\n1;\n3;0,1,2;;\n} \n} \n} \n"},
      {"empty mesh", makeRoot({makeMesh({}, {})}), kXHead + "Mesh Patient-1 {\n0;\n0;\n} \n} \n"},
      {"empty list", makeRoot({}), kXHead + "} \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(xText(c.root), c.text) << c.what;
}

TEST(Writers, BadMeshWritesNothing) {
  pnt noVert = pnt::make(tNameSpace);
  noVert.addArray("verti", intArray({0, 1, 2}));
  pnt root = makeRoot({makeMesh(kTri, {0, 1, 2}), noVert});
  std::ostringstream out;
  // The second mesh has no "vert". The first mesh is valid, yet the empty stream shows that
  // nothing of it was written either.
  EXPECT_EQ(thrown([&] { writeObj(root, out); }), "[vert] not found");
  EXPECT_EQ(thrown([&] {
              writeX(makeRoot({makeMesh(kTri, {0, 1, 9})}), out);
            }),
            "[verti] index 9 out of range (3 vertices)");
  EXPECT_EQ(out.str(), "");
}

TEST(SaveAs, WritesTheMarkedMeshesAndKeepsTheOldFileOnFailure) {
  TempDir dir;
  // The marked mesh's vertex 0, at (5,5,5), is unused. The export compacts it away, so faces 1, 2,
  // 3 come out as "f 1 2 3".
  pnt marked = makeMesh({5, 5, 5, 0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 2, 3});
  marked.addInt("disablePaint", 1);
  pnt root = makeRoot({marked, makeMesh(kTri, {0, 1, 2})});
  CapturedDiag quiet;
  SaveAsObj(root, dir.file("a.obj"));
  EXPECT_EQ(readWholeFile(dir.file("a.obj")), "g patient1 \nv 0 0 0 \nv 1 0 0 \nv 0 1 0 \nf 1 2 3 \n");
  SaveAsX(root, dir.file("a.x"));
  EXPECT_EQ(readWholeFile(dir.file("a.x")),
            kXHead + "Mesh Patient-1 {\n3;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n1;\n3;0,1,2;;\n} \n} \n");

  // Index 40 against 4 vertices. The failed export must leave the earlier a.obj text unchanged.
  marked.child("verti").rCa().as<int32_t>()[0] = 40;  // now the export must fail
  EXPECT_EQ(thrown([&] { SaveAsObj(root, dir.file("a.obj")); }), "[verti] index 40 out of range (4 vertices)");
  EXPECT_EQ(readWholeFile(dir.file("a.obj")), "g patient1 \nv 0 0 0 \nv 1 0 0 \nv 0 1 0 \nf 1 2 3 \n");
  // A path in a directory that does not exist is reported with the "write error" prefix and the
  // system's reason.
  EXPECT_EQ(thrown([&] { writeObj(makeRoot({}), dir.file("missing/dir/b.obj")); }),
            "write error: " + dir.file("missing/dir/b.obj") + ": No such file or directory");

  pnt none = makeRoot({makeMesh(kTri, {0, 1, 2})});
  SaveAsObj(none, dir.file("empty.obj"));  // nothing marked: an empty file
  EXPECT_EQ(readWholeFile(dir.file("empty.obj")), "");
}

}  // namespace

namespace {
// NaN and infinite coordinates are refused before a byte is written, in
// every format; an old file stays as it was.
TEST(ModelSaving, NonFiniteCoordinatesAreRefused) {
  TempDir dir;
  for (const float bad : {std::nanf(""), INFINITY, -INFINITY}) {
    std::vector<float> vert = kTri;
    // Element 4 is the second vertex's y coordinate. Each of the three non-finite values is tried
    // in all four formats.
    vert[4] = bad;
    const pnt root = makeRoot({makeMesh(vert, {0, 1, 2})});
    for (const char* name : {"m.obj", "m.x", "m.3ds", "m.ns"}) {
      const std::string path = dir.file(name);
      writeWholeFile(path, "old");
      CapturedDiag quiet;
      const std::string message = thrown([&] { saveModel(root, path); });
      EXPECT_TRUE(message.starts_with("write error: " + path + ": [vert] value ")) << name << ": " << message;
      EXPECT_TRUE(message.ends_with(" at element 4 is not finite")) << name << ": " << message;
      EXPECT_EQ(readWholeFile(path), "old") << name;
    }
  }
  // Only the four target files remain in the directory, with no leftover files from the refused
  // saves.
  EXPECT_EQ(dir.entryCount(), 4u);
}
}  // namespace

}  // namespace quorel
