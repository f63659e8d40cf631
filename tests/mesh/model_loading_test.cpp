/*
 * Exercises the model readers from byte-built or written files up to the loaded tree. A few
 * helpers assemble little-endian .3ds chunks by hand for Loader3ds::loadBytes. loadModel is then
 * driven through files in each supported format, through broken files and through a file that no
 * reader accepts. Each success is checked for the same triangle, and each failure for the exact
 * message and for a root left as it was. Later tests cover .x files that are cut short after
 * complete meshes, a skinned character with deep frames, reloading after weld or renormal, and the
 * recreation of short normal arrays.
 */
#include "mesh/io/model_loading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <functional>

#include "quorel/intern.h"
#include "mesh/io/export_3ds.h"
#include "mesh/io/loader_3ds.h"
#include "mesh/io/model_saving.h"
#include "mesh/mesh_normals.h"
#include "mesh/io/text_writers.h"
#include "mesh/weld.h"
#include "mesh_fixtures.h"

namespace quorel {

namespace {

// The nine floats are three x,y,z vertices of one triangle. Every successful load in this file
// must give back exactly these in "vert".
const std::vector<float> kTri = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// Little-endian chunk: id, length (header included), body.
std::string chunk(uint16_t id, const std::string& body) {
  std::string out;
  // The stored length counts the 6-byte header (2-byte id and 4-byte length) as well as the body.
  // A 3-byte body therefore gives 9.
  const uint32_t length = static_cast<uint32_t>(body.size() + 6);
  // The id is written low byte first. The loop below writes the length the same way, least
  // significant byte first.
  out.push_back(static_cast<char>(id & 0xff));
  out.push_back(static_cast<char>(id >> 8));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(length >> (8 * i)));
  return out + body;
}

// Writes a 16-bit value as two bytes, low byte first, the same order chunk() uses.
std::string u16(uint16_t v) { return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; }

std::string floats(std::initializer_list<float> values) {
  std::string out;
  // Each float's four bytes are copied as they sit in memory, so the float layout follows the
  // host's byte order.
  for (float f : values) out.append(reinterpret_cast<const char*>(&f), 4);
  return out;
}

std::string file3ds(const std::string& meshBody) {
  // Wraps the mesh body in four nested chunks. The third one carries the NUL-terminated name "tri"
  // before the innermost chunk, which receives meshBody.
  return chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, std::string("tri") + '\0' + chunk(0x4100, meshBody))));
}

// The point chunk holds a count of 3 and then nine floats. Its body is 2 + 36 bytes, so its stored
// length is 44.
const std::string kPoints = chunk(0x4110, u16(3) + floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
std::string faces(uint16_t a, uint16_t b, uint16_t c) {
  // A face chunk for one face: a count of 1, the three indices, and a trailing value of 7. The
  // body is 10 bytes.
  return chunk(0x4120, u16(1) + u16(a) + u16(b) + u16(c) + u16(7));
}

// Loads one mesh with points, one face and a 12-float matrix chunk. The matrix becomes a 16-float
// "ftm": each three-float row gets a 0 appended, and the last row (5, 6, 7) gets a 1.
TEST(Loader3ds, ReadsMeshChunks) {
  pnt root = pnt::make(tNameSpace);
  CapturedDiag out;
  const std::string matrix = chunk(0x4160, floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7}));
  Loader3ds::loadBytes(file3ds(kPoints + faces(0, 1, 2) + matrix), root);
  const pnt& mesh = root.child("meshes").item(0);
  EXPECT_EQ(mesh.child("name").rString(), "tri");
  EXPECT_EQ(floatsOf(mesh, "vert"), kTri);
  EXPECT_EQ(intsOf(mesh, "verti"), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(floatsOf(mesh, "ftm"), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}));
  // CapturedDiag collects the loader's diagnostic output, which must contain this exact line.
  EXPECT_NE(out.str().find("              7 pnt[14]\n"), std::string::npos);

  pnt empty = pnt::make(tNameSpace);
  // A file whose second-level chunk is empty reads without error but adds no "meshes".
  Loader3ds::loadBytes(chunk(0x4D4D, chunk(0x3D3D, "")), empty);
  EXPECT_EQ(empty.rNs().size(), 1u);  // "name" only
}

// loadBytes has no file name, so every structural defect throws the same text with an empty name.
// Only the face check names the mesh and the counts. In every case the root must stay empty.
TEST(Loader3ds, MalformedFilesAreRejectedAndLeaveTheRoot) {
  const std::string failed = "***ERROR***\nLoading file failed: \n";
  std::string zeroLength = file3ds(kPoints);
  // Bytes 2 to 5 hold the outermost chunk's 32-bit length, so this sets that length to 0.
  zeroLength[2] = zeroLength[3] = zeroLength[4] = zeroLength[5] = 0;
  // Worked sizes: file3ds(kPoints) is 72 bytes, so keeping 30 leaves chunks that claim more than
  // is there. A point count of 900 needs 10800 bytes but the chunk body holds 12. A face count of
  // 60000 is followed by no face data at all.
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty", "", failed},
      {"not a .3ds", "xof 0302txt 0064\n", failed},
      {"zero-length chunk", zeroLength, failed},
      {"chunk past its parent", file3ds(kPoints).substr(0, 30), failed},
      {"point count past its chunk", file3ds(chunk(0x4110, u16(900) + floats({0, 0, 0}))), failed},
      {"face count past its chunk", file3ds(kPoints + chunk(0x4120, u16(60000))), failed},
      {"two point arrays", file3ds(kPoints + kPoints), failed},
      {"unterminated name", chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, "abc"))), failed},
      {"face past the vertices", file3ds(kPoints + faces(0, 1, 3)), "mesh 'tri': face index 3 past its 3 vertices"},
  };
  // Each case gets a fresh root, so an earlier partial load cannot hide a leak into this one.
  for (const auto& c : cases) {
    pnt root = pnt::make(tNameSpace);
    CapturedDiag quiet;
    EXPECT_EQ(thrown([&] { Loader3ds::loadBytes(c.bytes, root); }), c.message) << c.what;
    EXPECT_TRUE(root.rNs().empty()) << c.what;
  }
  pnt root = pnt::make(tNameSpace);
  // load() with a path checks that the file exists before reading anything.
  EXPECT_EQ(thrown([&] { Loader3ds("/nonexistent/a.3ds").load(root); }),
            "***ERROR***\nFile don't exist: /nonexistent/a.3ds\n");
  // /dev/zero exists but is not a regular file, so it is refused instead of being read without
  // end.
  EXPECT_EQ(thrown([&] { Loader3ds("/dev/zero").load(root); }),
            "***ERROR***\nLoading file failed: /dev/zero is not a regular file\n");
}

// A frame chain `depth` deep whose innermost frame holds one mesh, as .x text.
std::string nestedX(int depth) {
  // Writes the header line, then depth nested Frame blocks around a single mesh, then one closing
  // brace per frame.
  std::string text = "xof 0302txt 0064\n";
  for (int i = 0; i < depth; ++i) text += "Frame f" + std::to_string(i) + " {\n";
  text += "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
  for (int i = 0; i < depth; ++i) text += "}\n";
  return text;
}

// Writes one file for each readable format plus several broken files. Every loadable case must
// give the same triangle, and every failing case must leave the root's earlier "name" in place.
TEST(LoadModel, Table) {
  TempDir dir;
  saveIntern(dir.file("mesh.ns"), makeRoot({makeMesh(kTri, {0, 1, 2})}));
  // A tree with "dataX" and no meshes or frames, so loadModel must report "[frames] not found".
  pnt stream = pnt::make(tNameSpace);
  stream.addInt("dataX", 640);
  saveIntern(dir.file("frames.ns"), stream);
  {
    // Keeps the .3ds writer's diagnostic output out of the test log.
    CapturedDiag quiet;
    saveAs3ds(makeRoot({makeMesh(kTri, {0, 1, 2})}), dir.file("mesh.3ds"));
  }
  std::ostringstream x;
  writeX(makeRoot({makeMesh(kTri, {0, 1, 2})}), x);
  writeWholeFile(dir.file("mesh.x"), x.str());
  writeWholeFile(dir.file("nested3.x"), nestedX(3));
  writeWholeFile(dir.file("nested10.x"), nestedX(10));
  writeWholeFile(dir.file("nested11.x"), nestedX(11));
  // A frame with no mesh in it parses as .x but yields no model.
  writeWholeFile(dir.file("noframes.x"), "xof 0302txt 0064\nFrame a { }\n");
  // Mesh n has 0 vertices yet indexes 0, 1 and 2, so the read stops there and keeps mesh m.
  writeWholeFile(dir.file("badindex.x"),
                 "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\nMesh n { 0;; 1; 3;0,1,2;; }\n");
  // The bad mesh comes first, so nothing is kept and each reader's own reason appears in the
  // error.
  writeWholeFile(dir.file("badfirst.x"), "xof 0302txt 0064\nMesh n { 0;; 1; 3;0,1,2;; }\n" + nestedX(1));
  pnt vbo = makeMesh(kTri, {0, 1, 2});
  writeObj(makeRoot({makeMesh(kTri, {0, 1, 2})}), dir.file("mesh.obj"));
  std::filesystem::create_directory(dir.file("folder"));
  // A FIFO cannot be rewound, and loadModel tries the formats one after another on the same file.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // "vbo" and "vboi" are saved into the file, and the loaded mesh must not carry them (checked
  // below).
  vbo.addInt("vbo", 7);
  vbo.addInt("vboi", 8);
  saveIntern(dir.file("vbo.ns"), makeRoot({vbo}));

  struct Case {
    const char* file;
    std::string error;  // empty: loads
  } cases[] = {
      {"mesh.ns", ""},
      {"mesh.3ds", ""},
      {"mesh.x", ""},
      {"nested3.x", ""},
      {"nested10.x", ""},
      {"nested11.x", ""},  // meshes at any depth
      {"vbo.ns", ""},
      {"badindex.x", ""},  // the read stops at mesh n and keeps mesh m
      {"frames.ns", dir.file("frames.ns") + ": [frames] not found"},
      {"missing.ns", dir.file("missing.ns") + ": No such file or directory"},
      {"noframes.x", dir.file("noframes.x") + ": [frames] not found"},
      // Each reader's reason, and which formats were tried.
      {"badfirst.x", dir.file("badfirst.x") + ": no reader accepts it (intern: Read Error; .3ds: Loading file failed:; "
                                              ".x: line 2: Mesh: index out of range)"},
      {"mesh.obj", ""},  // the plain .obj text reads back in board cells
      {"folder", dir.file("folder") + ": is a directory"},
      {"fifo", dir.file("fifo") +
                   ": not a regular file (the formats are tried one after the other: a seekable file is needed)"},
  };
  for (const auto& c : cases) {
    pnt root = pnt::make(tNameSpace);
    // Seeds the root, so the error cases can show that a failed load does not replace it.
    root.addString("name", "previous");
    CapturedDiag quiet;
    testing::internal::CaptureStderr();
    // Failing cases run under thrown() to capture the message. Loading cases call loadModel
    // directly, so an unexpected exception fails the test outright.
    const std::string error =
        c.error.empty() ? std::string() : thrown([&] { loadModel(root, dir.file(c.file).c_str()); });
    if (c.error.empty()) loadModel(root, dir.file(c.file).c_str());
    const std::string stderrText = testing::internal::GetCapturedStderr();
    if (c.error.empty()) {
      ASSERT_TRUE(root.has("meshes")) << c.file;
      const pnt& mesh = root.child("meshes").item(0);
      EXPECT_EQ(floatsOf(mesh, "vert"), kTri) << c.file;
      EXPECT_EQ(intsOf(mesh, "verti"), (std::vector<int32_t>{0, 1, 2})) << c.file;
      EXPECT_FALSE(mesh.has("vbo")) << c.file;
      EXPECT_FALSE(mesh.has("vboi")) << c.file;
      // Only intern-tree loads must be silent on the standard error; the other readers may print
      // warnings.
      if (std::string(c.file).ends_with(".ns")) {
        EXPECT_EQ(stderrText, "") << c.file;
      }
    } else {
      EXPECT_EQ(error, c.error) << c.file;
      EXPECT_EQ(root.child("name").rString(), "previous") << c.file;
    }
  }
}

// A .x file with a defect after complete meshes loads those meshes and
// says on the standard error which line stopped the read; a file whose
// first mesh is bad is not read at all.
TEST(LoadModel, DefectAfterCompleteMeshesKeepsThem) {
  TempDir dir;
  const std::string tri = "Mesh a {\n 3;\n 0;0;0;, 1;0;0;, 0;1;0;;\n 1;\n 3;0,1,2;;\n}\n";             // 6 lines
  const std::string quad = "Mesh b {\n 4;\n 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;\n 1;\n 4;0,1,2,3;;\n}\n";  // 6 lines
  const std::string badIndex = "Mesh c {\n 3;\n 0;0;0;, 1;0;0;, 0;1;0;;\n 1;\n 3;0,1,5;;\n}\n";        // 6 lines
  const std::string matrix = "FrameTransformMatrix {\n 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;\n}\n";        // 3 lines
  const std::string two = " (the read stops there; 2 meshes before it are kept)";
  const std::string one = " (the read stops there; 1 mesh before it is kept)";
  struct Case {
    const char* file;
    std::string text;
    std::vector<std::string> kept;  // empty: the load fails
    std::string message;            // on the standard error, or the load's error
  } cases[] = {
      {"truncated.x",
       tri + quad + "Mesh c {\n 3;\n 0;0;",
       {"a", "b"},
       "line 15: unexpected end of file inside a template" + two},
      {"second_matrix.x",
       "Frame f {\n" + matrix + tri + matrix + quad + "}\n",
       {"a"},
       "line 11: [ftm] already found" + one},
      {"bad_index.x", tri + badIndex + quad, {"a"}, "line 11: Mesh: index out of range" + one},
      {"first_bad.x", badIndex + tri, {}, "line 5: Mesh: index out of range)"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file(c.file);
    writeWholeFile(path, c.text);
    pnt root;
    CapturedDiag quiet;
    testing::internal::CaptureStderr();
    // thrown() returns "<nothing thrown>" when loadModel returns normally. A partial read takes
    // that path and reports on the standard error instead.
    const std::string error = thrown([&] { loadModel(root, path.c_str()); });
    const std::string stderrText = testing::internal::GetCapturedStderr();
    if (c.kept.empty()) {
      // When even the first mesh fails, the .x reason is folded into the no-reader message, which
      // ends with the closing parenthesis.
      EXPECT_EQ(error,
                path + ": no reader accepts it (intern: Read Error; .3ds: Loading file failed:; .x: " + c.message)
          << c.file;
      continue;
    }
    ASSERT_EQ(error, "<nothing thrown>") << c.file;
    EXPECT_NE(stderrText.find("Error: " + path + ": " + c.message + "\n"), std::string::npos) << c.file << "\n"
                                                                                              << stderrText;
    const cNameSpaceArray& meshes = root.child("meshes").rNsa();
    ASSERT_EQ(meshes.size(), c.kept.size()) << c.file;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
      EXPECT_EQ(meshes[i].child("name").rString(), c.kept[i]) << c.file;
      // Mesh a has 3 vertex rows and 1 triangle. Mesh b's single quad face becomes 2 triangle rows
      // over 4 vertices.
      EXPECT_EQ(meshes[i].child("vert").rCa().ny, c.kept[i] == "a" ? 3 : 4) << c.file;
      EXPECT_EQ(meshes[i].child("verti").rCa().ny, c.kept[i] == "a" ? 1 : 2) << c.file;
    }
  }
}

// Every mesh of a frame hierarchy loads, among skin weights, vertex
// duplication indices and animation sets, each as it stands in its frame
// (the frames' matrices move no vertex).
TEST(LoadModel, SkinnedCharacterLoadsEveryMesh) {
  pnt root;
  CapturedDiag outline;
  testing::internal::CaptureStderr();
  // No "line " on the standard error means the whole file was read. No "skipped" in the outline
  // means that no mesh was left out.
  loadModel(root, QUOREL_TEST_DATA "/mesh/skinned_character.x");
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_EQ(stderrText.find("line "), std::string::npos) << stderrText;  // read to its end
  EXPECT_EQ(outline.str().find("skipped"), std::string::npos) << outline.str();
  struct Want {
    const char* name;
    int32_t vertices, triangles;
    std::vector<float> lastVertex;
  } want[] = {
      {"Sword_mesh", 4, 2, {0, 2, 0}},  // eleven bones deep
      {"Body_mesh", 8, 12, {-1, 1, 1}},
      {"Head_mesh", 5, 6, {0, 1, 0}},
      {"Hat_mesh", 3, 1, {0, 1.5f, 0}},  // the second mesh of Head
  };
  const cNameSpaceArray& meshes = root.child("meshes").rNsa();
  ASSERT_EQ(meshes.size(), std::size(want));
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    const pnt& mesh = meshes[i];
    EXPECT_EQ(mesh.child("name").rString(), want[i].name);
    EXPECT_EQ(mesh.child("vert").rCa().ny, want[i].vertices) << want[i].name;
    EXPECT_EQ(mesh.child("verti").rCa().ny, want[i].triangles) << want[i].name;
    const auto v = floatsOf(mesh, "vert");
    // Only the last vertex's three floats are compared. This is enough to tell whether a frame
    // matrix moved the vertices.
    EXPECT_EQ(std::vector<float>(v.end() - 3, v.end()), want[i].lastVertex) << want[i].name;
  }
  const pnt& body = meshes[1];
  // Body's normals come with their own index rows: 6 normals are shared across 12 triangles
  // through "normi", beside 8 texture coordinates.
  EXPECT_EQ(body.child("norm").rCa().ny, 6);
  EXPECT_EQ(body.child("normi").rCa().ny, 12);
  EXPECT_EQ(body.child("text").rCa().ny, 8);
  EXPECT_EQ(intsOf(body, "texi").size(), 6u);
  EXPECT_EQ(root.child("material").rNsa().size(), 2u);  // Steel at the top, Skin in Body's material list
}

TEST(LoadModel, EmptyFramesListRaises) {
  // A "frames" list that is present but holds no items is its own error, distinct from a missing
  // list.
  pnt tree = pnt::make(tNameSpace);
  tree.addNsa("frames", cNameSpaceArray{});
  EXPECT_EQ(thrown([&] { findMeshNode(tree); }), "[frames] is empty");
}

// Welding or re-normalling a mesh whose normals come with "normi" must leave
// a tree that saves and loads again.
TEST(LoadModel, WeldedAndRenormalledMeshesReload) {
  TempDir dir;
  // The writer's layout: one normal per vertex, "normi" repeating "verti";
  // vertices 3 and 5 repeat vertices 1 and 2, so the weld shrinks "norm".
  pnt perVertex = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 3, 4, 5});
  perVertex.addArray("norm", floatArray({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
  std::ostringstream x;
  writeX(makeRoot({perVertex}), x);
  writeWholeFile(dir.file("per_vertex.x"), x.str());
  // One normal per triangle corner: "normi" indexes six normals of four vertices.
  writeWholeFile(dir.file("per_corner.x"),
                 "Mesh m { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;;\n"
                 " MeshNormals { 6; 0;0;1;, 0;0;1;, 0;0;1;, 0;0;1;, 0;0;1;, 0;0;1;; 2; 3;0,1,2;, 3;3,4,5;; } }\n");
  // Adapts remove_duplicated_vert, which takes the mesh's namespace, to the change signature the
  // cases share.
  const auto weld = [](const pnt& mesh) { remove_duplicated_vert(mesh.rNs()); };
  struct Case {
    const char* file;
    std::function<void(const pnt&)> change;
    int32_t vertices, normals;
    bool keepsNormi;
  } cases[] = {
      {"per_vertex.x", weld, 4, 4, false},
      {"per_vertex.x", computeMeshNormals, 6, 6, false},
      {"per_corner.x", weld, 4, 4, false},
      {"per_corner.x", computeMeshNormals, 4, 4, false},
  };
  for (const auto& c : cases) {
    CapturedDiag quiet;
    testing::internal::CaptureStderr();
    pnt model;
    loadModel(model, dir.file(c.file).c_str());
    // Confirms that the loaded mesh really carries "normi" before the change, so that each case
    // tests its removal.
    ASSERT_TRUE(model.child("meshes").item(0).has("normi")) << c.file;
    c.change(model.child("meshes").item(0));
    saveModel(model, dir.file("changed.ns"));
    pnt reloaded;
    const std::string error = thrown([&] { loadModel(reloaded, dir.file("changed.ns").c_str()); });
    // Only ends the capture; the text itself is not checked.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "<nothing thrown>") << c.file << " " << c.vertices;
    // If the reload failed, the expectation above has already reported it, and the field checks
    // are skipped.
    if (!reloaded) continue;
    const pnt& mesh = reloaded.child("meshes").item(0);
    EXPECT_EQ(mesh.child("vert").rCa().ny, c.vertices) << c.file;
    EXPECT_EQ(mesh.child("norm").rCa().ny, c.normals) << c.file;
    EXPECT_EQ(mesh.has("normi"), c.keepsNormi) << c.file;
  }
}

// The first mesh has a 3-float "norm" for 3 vertices, which is too short. It must be rebuilt to
// the same values as the third mesh, which has no normals at all. The second mesh's full-length
// normals are left as they are.
TEST(MeshNormals, ShortNormalsAreRecreatedAtFullLength) {
  pnt first = makeMesh(kTri, {0, 1, 2});
  first.addArray("norm", floatArray({9, 9, 9}));  // one normal for three vertices
  pnt second = makeMesh(kTri, {0, 2, 1});
  second.addArray("norm", floatArray({5, 5, 5, 5, 5, 5, 5, 5, 5}));
  pnt third = makeMesh(kTri, {0, 1, 2});
  CapturedDiag quiet;
  prepareModelNormals(makeRoot({first, second, third}));
  EXPECT_EQ(floatsOf(first, "norm"), (std::vector<float>{0, 0, 9, 0, 0, 9, 0, 0, 9}));  // 1, smoothed twice
  EXPECT_EQ(floatsOf(second, "norm")[0], 5);                                            // its own normals stay
  EXPECT_EQ(floatsOf(third, "norm"), (std::vector<float>{0, 0, 9, 0, 0, 9, 0, 0, 9}));
}

}  // namespace

}  // namespace quorel
