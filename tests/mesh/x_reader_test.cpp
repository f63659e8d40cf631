/*
 * Tests XFileReader, which parses DirectX .x text into a tree whose root is named ROOT and holds
 * "frames", "meshes" and "material" lists. Frames carry an "ftm" matrix and nested frames; meshes
 * carry vert, verti, norm, normi, text and texi. The parse helper runs a reader with trace and
 * stderr captured, returning its result code, error text, tree and outline. The tests cover round
 * trips with writeX, exporter files, templates skipped for missing numbers, unknown objects passed
 * over whole, failures with their messages and lines, the nesting limit, and outline indentation.
 */
#include "mesh/io/x_reader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>

#include "mesh/mesh_tree.h"
#include "mesh/io/model_loading.h"
#include "mesh/io/text_writers.h"
#include "mesh_fixtures.h"

namespace quorel {

namespace {

// The result is 0 on success and -1 on failure, as the tests check; error holds the reader's
// message, and outline holds the trace lines written during the parse.
struct Parsed {
  int result;
  std::string error;
  pnt root;
  std::string outline;
};

// The CapturedTrace lives across the whole parse, so outline.str() holds every trace line. stderr
// is captured and dropped, which keeps the reader's messages out of the test log.
Parsed parse(XFileReader& reader) {
  Parsed p;
  CapturedTrace outline;
  testing::internal::CaptureStderr();
  p.result = reader.parse(p.root);
  testing::internal::GetCapturedStderr();
  p.error = reader.error();
  p.outline = outline.str();
  return p;
}

// Reads the text from an in-memory stream instead of a file.
Parsed parseText(const std::string& text) {
  XFileReader reader(std::make_unique<std::istringstream>(text));
  return parse(reader);
}

// The body of a mesh with three vertices (x;y;z; separated by commas and closed by ;;) and one
// face written as 3;0,1,2;; — callers wrap it in a Mesh block.
const std::string kTriangle = "3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;";

TEST(XReader, ReadsBackWhatTheWriterWrote) {
  // The coordinates span from 1e-5 to 123456.7, so the check below allows a relative tolerance of
  // 1e-5, plus 1e-9 so that zeros compare.
  pnt a = makeMesh({0.5f, -1.25f, 3, 1e-5f, 2, 123456.7f, 0, 1, 0, 7, 7, 7}, {0, 1, 2, 2, 3, 0});
  a.addArray("norm", floatArray({0, 0, 1, 0, 1, 0, 1, 0, 0, 0.6f, 0.8f, 0}));
  pnt b = makeMesh({1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 1, 0});
  std::ostringstream text;
  writeX(makeRoot({a, b}), text);
  const Parsed p = parseText(text.str());
  ASSERT_EQ(p.result, 0) << p.error;
  EXPECT_EQ(p.root.child("name").rString(), "ROOT");
  // A well-formed file leaves no FRAMETABS key on the root or the frame.
  EXPECT_FALSE(p.root.has("FRAMETABS"));
  const pnt& frame = p.root.child("frames").item(0);
  EXPECT_EQ(frame.child("name").rString(), "Patient123");
  EXPECT_FALSE(frame.has("FRAMETABS"));
  // The writer puts the meshes in one frame with an identity matrix.
  EXPECT_EQ(floatsOf(frame, "ftm"), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  const cNameSpaceArray& meshes = frame.child("meshes").rNsa();
  ASSERT_EQ(meshes.size(), 2u);
  const pnt* sources[] = {&a, &b};
  const char* names[] = {"Patient-1", "Patient-2"};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(meshes[i].child("name").rString(), names[i]);
    EXPECT_EQ(intsOf(meshes[i], "verti"), intsOf(*sources[i], "verti"));
    const auto got = floatsOf(meshes[i], "vert"), want = floatsOf(*sources[i], "vert");
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], std::fabs(want[k]) * 1e-5f + 1e-9f);
  }
  EXPECT_EQ(floatsOf(meshes[0], "norm"), floatsOf(a, "norm"));
  // The writer stores one normal per vertex, so the normals' indices read back equal the triangle
  // indices.
  EXPECT_EQ(intsOf(meshes[0], "normi"), intsOf(a, "verti"));
  // A mesh written without normals reads back without "norm".
  EXPECT_FALSE(meshes[1].has("norm"));
  EXPECT_NO_THROW(validateModel(frame));
}

TEST(XReader, LargeAndTinyValuesRoundTrip) {
  // The values include -3.4e38 near the float limit and FLT_MIN, the smallest normal float; 0.0
  // gets zero tolerance and must come back exact.
  const std::vector<float> values = {1e6f, -3.4e38f, 1e-30f, 2.5e-7f, -1e20f, 123456.7f, FLT_MIN, 7.0f, 0.0f};
  std::ostringstream text;
  writeX(makeRoot({makeMesh(values, {0, 1, 2})}), text);
  // Ensures the text contains signed exponents, so the reader's handling of "e+" is exercised.
  ASSERT_NE(text.str().find("e+"), std::string::npos);  // the writer does use signed exponents
  const Parsed p = parseText(text.str());
  ASSERT_EQ(p.result, 0) << p.error;
  const auto got = floatsOf(p.root.child("frames").item(0).child("meshes").item(0), "vert");
  ASSERT_EQ(got.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(got[i], values[i], std::fabs(values[i]) * 1e-5f) << i;
}

// Template declarations, named matrices, keyword names, references in
// braces, quads, comments and both exponent spellings, as exporters write.
TEST(XReader, ReadsFilesAsExportersWriteThem) {
  XFileReader reader(std::string(QUOREL_TEST_DATA "/mesh/exporter_cube.x"));
  const Parsed p = parse(reader);
  ASSERT_EQ(p.result, 0) << p.error;
  // No "skipped" line in the outline means every template in the file was read.
  EXPECT_EQ(p.outline.find("skipped"), std::string::npos) << p.outline;

  const cNameSpaceArray& materials = p.root.child("material").rNsa();
  ASSERT_EQ(materials.size(), 2u);
  EXPECT_EQ(materials[0].child("name").rString(), "Material");
  // Index 4 follows the four face-colour floats: in the .x Material layout of 4 + 1 + 3 + 3 = 11
  // floats it is the power.
  EXPECT_FLOAT_EQ(floatsOf(materials[0], "matprop")[4], 96.07843f);
  EXPECT_EQ(materials[1].child("name").rString(), "Wood");
  EXPECT_FLOAT_EQ(floatsOf(materials[1], "matprop")[4], 5.0f);

  const pnt& outer = p.root.child("frames").item(0);
  EXPECT_EQ(outer.child("name").rString(), "Root");
  EXPECT_EQ(floatsOf(outer, "ftm"), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  const pnt& cube = outer.child("frames").item(0);
  EXPECT_EQ(cube.child("name").rString(), "Cube");
  // The matrix is kept as written: scale 2 on the diagonal and the translation (15, 0, -0.25) in
  // the last row.
  EXPECT_EQ(floatsOf(cube, "ftm"), (std::vector<float>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 15, 0, -0.25f, 1}));

  const pnt& mesh = cube.child("meshes").item(0);
  EXPECT_EQ(mesh.child("name").rString(), "Cube_mesh");
  EXPECT_EQ(mesh.child("vert").rCa().ny, 8);
  const auto verti = intsOf(mesh, "verti");
  // 36 indices are 12 triangles: the cube's 6 quads, each split in two.
  ASSERT_EQ(verti.size(), 36u);
  // The first quad (3, 2, 1, 0) becomes a fan around its first corner: (3, 2, 1) and (3, 1, 0).
  EXPECT_EQ(std::vector<int32_t>(verti.begin(), verti.begin() + 6), (std::vector<int32_t>{3, 2, 1, 3, 1, 0}));
  // 18 floats are 6 normals, and normi[35] = 5 gives the last corner the sixth normal.
  EXPECT_EQ(floatsOf(mesh, "norm").size(), 18u);
  const auto normi = intsOf(mesh, "normi");
  ASSERT_EQ(normi.size(), 36u);
  EXPECT_EQ(normi[35], 5);
  EXPECT_EQ(mesh.child("text").rCa().ny, 8);
  EXPECT_EQ(mesh.child("numberOfMaterials").rInt(), 2);
  // texi holds one material index per file face (6), not per triangle (12).
  EXPECT_EQ(intsOf(mesh, "texi"), (std::vector<int32_t>{0, 0, 1, 1, 1, 1}));
  // findMeshNode locates the node that holds the meshes, here inside the nested frame.
  EXPECT_NO_THROW(validateModel(findMeshNode(p.root)));
}

// A template whose numbers do not cover its counts costs only itself (and
// its nested blocks); a valid mesh "good" after it still loads.
TEST(XReader, ShortTemplateIsSkippedAndTheRestKept) {
  // good is a closed mesh; goodWith leaves the brace open so that a case can append a child
  // template and the closing brace.
  const std::string good = "Mesh good { " + kTriangle + " }";
  const std::string goodWith = "Mesh good { " + kTriangle;
  // A count within int32 but beyond the numbers present (2000000000) only skips its template,
  // whereas 3000000000 in the failure tests below fails the whole read.
  struct Case {
    const char* what;
    std::string text;
    const char* skipped;
    const char* absentOnNode;  // key the node holding the meshes must not have
    const char* absentOnMesh;  // key the good mesh must not have
  } cases[] = {
      {"short matrix", "Frame f { FrameTransformMatrix { 1, 0, 0; } " + good + " }",
       "skipped FrameTransformMatrix _EmptyName: too few numbers", "ftm", nullptr},
      {"short material", "Material red { 1; 2; 3; TextureFilename { \"t.jpg\"; } } " + good,
       "skipped Material red: too few numbers", "material", nullptr},
      {"mesh with too few vertex numbers, and its normals",
       "Mesh bad { 2; 0;0;0;, 1;0; MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } } " + good,
       "skipped Mesh bad: too few numbers", nullptr, "norm"},
      {"too few face numbers", "Mesh bad { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;; } " + good,
       "skipped Mesh bad: too few numbers", nullptr, nullptr},
      {"no numbers", "Mesh bad { } " + good, "skipped Mesh bad: too few numbers", nullptr, nullptr},
      {"count beyond the numbers", "Mesh bad { 2000000000; 0;0;0; 0; } " + good, "skipped Mesh bad: too few numbers",
       nullptr, nullptr},
      {"short texture coordinates", goodWith + " MeshTextureCoords { 3; 0;0;; } }",
       "skipped MeshTextureCoords _EmptyName: too few numbers", nullptr, "text"},
      {"short material list", goodWith + " MeshMaterialList { 1; 5; 0;; } }",
       "skipped MeshMaterialList _EmptyName: too few numbers", nullptr, "texi"},
  };
  // Each case must still parse with result 0, name the skipped template in the outline, and keep
  // exactly the good mesh.
  for (const auto& c : cases) {
    const Parsed p = parseText(c.text);
    ASSERT_EQ(p.result, 0) << c.what << ": " << p.error;
    EXPECT_NE(p.outline.find(c.skipped), std::string::npos) << c.what << "\n" << p.outline;
    // The node of the reader's tree that holds the mesh: the root or its frame.
    const pnt node = p.root.has("meshes") ? p.root : p.root.child("frames").item(0);
    const cNameSpaceArray& meshes = node.child("meshes").rNsa();
    ASSERT_EQ(meshes.size(), 1u) << c.what;
    EXPECT_EQ(meshes[0].child("name").rString(), "good") << c.what;
    EXPECT_EQ(intsOf(meshes[0], "verti"), (std::vector<int32_t>{0, 1, 2})) << c.what;
    if (c.absentOnNode != nullptr) {
      EXPECT_FALSE(node.has(c.absentOnNode)) << c.what;
    }
    if (c.absentOnMesh != nullptr) {
      EXPECT_FALSE(meshes[0].has(c.absentOnMesh)) << c.what;
    }
    EXPECT_NO_THROW(validateModel(node)) << c.what;
  }
}

// Keywords used as a frame name, a mesh name and a referenced material name are read as plain
// names.
TEST(XReader, KeywordsAsNamesAndReferences) {
  const Parsed p = parseText("Frame Mesh { Mesh Mesh { " + kTriangle +
                             " MeshMaterialList { 1; 1; 0;; { Material } } } }\n");
  ASSERT_EQ(p.result, 0) << p.error;
  EXPECT_EQ(p.outline.find("skipped"), std::string::npos) << p.outline;
  const pnt& frame = p.root.child("frames").item(0);
  EXPECT_EQ(frame.child("name").rString(), "Mesh");
  const pnt& mesh = frame.child("meshes").item(0);
  EXPECT_EQ(mesh.child("name").rString(), "Mesh");
  EXPECT_EQ(intsOf(mesh, "texi"), (std::vector<int32_t>{0}));
  // A reference in braces gives the material index but creates no material entry.
  EXPECT_FALSE(frame.has("material"));  // the reference opens no material
}

// A template declaration is passed over, a mesh without a name gets "_EmptyName", and the material
// list refers to "red" by name.
TEST(XReader, TemplatesOfOtherTools) {
  const std::string text =
      "xof 0303txt 0032\n"
      "template Mesh {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n DWORD nVertices;\n array Vector "
      "vertices[nVertices];\n}\n"
      "Material red {\n 1.0;0.0;0.0;1.0;; 5.0; 1.0;1.0;1.0;; 0.0;0.0;0.0;;\n TextureFilename { \"tex.jpg\"; }\n}\n"
      "Mesh {\n 4;\n 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;\n 1;\n 4;0,1,2,3;;\n"
      " MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }\n"
      " MeshMaterialList { 1; 1; 0;; { red } }\n"
      "}\n";
  const Parsed p = parseText(text);
  ASSERT_EQ(p.result, 0) << p.error;
  EXPECT_EQ(p.root.child("material").item(0).child("name").rString(), "red");
  // The 11 floats of the .x Material layout stay in one row.
  EXPECT_EQ(p.root.child("material").item(0).child("matprop").rCa().nx, 11);
  const pnt& mesh = p.root.child("meshes").item(0);
  EXPECT_EQ(mesh.child("name").rString(), "_EmptyName");
  EXPECT_EQ(intsOf(mesh, "verti"), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));  // the quad as a fan
  // Texture coordinates from a MeshTextureCoords block have 2 floats per vertex.
  EXPECT_EQ(floatsOf(mesh, "text"), (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
  EXPECT_EQ(mesh.child("numberOfMaterials").rInt(), 1);
  EXPECT_EQ(intsOf(mesh, "texi"), (std::vector<int32_t>{0}));
}

// Empty text parses to a root of exactly two entries, FRAMETABS 0 among them. A missing file also
// returns 0, reports the end of file on stderr and leaves a root named ROOT.
TEST(XReader, EmptyAndMissingFiles) {
  const Parsed p = parseText("");
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.root.rNs().size(), 2u);
  EXPECT_EQ(p.root.child("FRAMETABS").rInt(), 0);
  XFileReader missing(std::string("/nonexistent/file.x"));
  pnt root;
  testing::internal::CaptureStderr();
  EXPECT_EQ(missing.parse(root), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), " error=!!!End of file\n");
  EXPECT_EQ(root.child("name").rString(), "ROOT");
}

TEST(XReader, MalformedFilesFailCleanly) {
  std::string deep;
  // 2001 opening frames exceed the limit that the message names (1999).
  for (int i = 0; i < 2001; ++i) deep += "Frame f {\n";
  struct Case {
    const char* what;
    std::string text;
    const char* error;
  } cases[] = {
      {"negative count", "Mesh m { -3; 0;0;0;; 0;; }", "Mesh: count out of range"},
      {"count beyond int32", "Mesh m { 3000000000; 0;0;0; 0; }", "Mesh: count out of range"},
      {"infinite count", "Mesh m { 1e400; 0;0;0; }", "Mesh: count out of range"},
      {"index out of range", "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }", "Mesh: index out of range"},
      {"negative index", "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,-1,2;; }", "Mesh: index out of range"},
      {"two-corner face", "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }", "Mesh: a face has fewer than 3 corners"},
      {"normals before a mesh", "MeshNormals { 0; 0; }", "[meshes] not found"},
      {"normal index", "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }",
       "MeshNormals: index out of range"},
      {"material index", "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 1;; } }",
       "MeshMaterialList: index out of range"},
      {"second matrix",
       "Frame f { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } FrameTransformMatrix { "
       "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }",
       "[ftm] already found"},
      {"2001 nested frames", deep, "frames nested deeper than 1999"},
      {"truncated", "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;", "unexpected end of file inside a template"},
      {"unclosed frame", "Frame f { Mesh m { 0;; 0;; }", "unexpected end of file inside a template"},
      {"short template running to the end", "Mesh m { 2; 0;0;0; MeshNormals { 1;",
       "unexpected end of file inside a template"},
  };
  // Each malformed text returns -1 with exactly the expected error, and the root still carries the
  // name ROOT.
  for (const auto& c : cases) {
    const Parsed p = parseText(c.text);
    EXPECT_EQ(p.result, -1) << c.what;
    EXPECT_EQ(p.error, c.error) << c.what;
    EXPECT_EQ(p.root.child("name").rString(), "ROOT") << c.what;
  }
}

// A failed read says which line stopped it: the offending number, the
// template that clashed with the tree, or where the text ran out.
TEST(XReader, ErrorLines) {
  const std::string mesh = "Mesh m {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 1;\n 3;0,1,2;;\n}\n";  // lines 1..8
  const std::string matrix = "FrameTransformMatrix {\n 1,0,0,0,0,1,0,0,\n 0,0,1,0,0,0,0,1;;\n}\n";
  struct Case {
    const char* what;
    std::string text;
    const char* error;
    int line;
  } cases[] = {
      {"bad index", mesh + "Mesh n {\n 3;\n 0;0;0;, 1;0;0;, 0;1;0;;\n 2;\n 3;0,1,2;,\n 3;0,7,2;;\n}\n",
       "Mesh: index out of range", 14},
      {"bad count", "\n\nMesh n {\n -3;\n}\n", "Mesh: count out of range", 4},
      {"two-corner face", mesh + "Mesh n {\n 3;\n 0;0;0;, 1;0;0;, 0;1;0;;\n 1;\n 2;0,1;;\n}\n",
       "Mesh: a face has fewer than 3 corners", 13},
      {"second matrix", "Frame f {\n" + matrix + mesh + matrix + "}\n", "[ftm] already found", 14},
      {"normals before a mesh", "\nMeshNormals {\n 0;\n 0;\n}\n", "[meshes] not found", 2},
      {"truncated", mesh + "Mesh n {\n 3;\n 0;0;0;,\n", "unexpected end of file inside a template", 11},
      {"unclosed frame", "Frame f {\n" + mesh + "\n\n", "unexpected end of file inside a template", 11},
  };
  for (const auto& c : cases) {
    const Parsed p = parseText(c.text);
    EXPECT_EQ(p.result, -1) << c.what;
    EXPECT_EQ(p.error, c.error) << c.what;
    // parseText discards its reader, so a second reader on the same text is parsed to read
    // errorLine.
    XFileReader reader(std::make_unique<std::istringstream>(c.text));
    parse(reader);
    EXPECT_EQ(reader.errorLine(), c.line) << c.what;
  }
  XFileReader clean(std::make_unique<std::istringstream>(mesh));
  EXPECT_EQ(parse(clean).result, 0);
  EXPECT_EQ(clean.errorLine(), 0);
}

// Data objects of templates the reader does not read are passed over whole:
// a keyword inside one opens nothing, and the braces stay balanced for the
// frames around them.
TEST(XReader, UnknownObjectsArePassedOverWhole) {
  // Objects of unread templates that contain the keywords MeshNormals and Frame; neither may open
  // a template.
  const std::string skin =
      "  XSkinMeshHeader { 1; 1; 1; }\n"
      "  SkinWeights { \"bone\"; 1; 0; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n"
      "  DeclData named { MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } { Frame } }\n";
  // Wrapper contains a mesh and a frame, and the top-level AnimationSet refers to f; all of them
  // must be passed over whole.
  const Parsed p = parseText("AnimTicksPerSecond { 4800; }\nFrame f {\n Mesh good { " + kTriangle + "\n" + skin +
                             " }\n Wrapper { Mesh hidden { " + kTriangle + " } Frame inner { } }\n" +
                             " FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n}\n" +
                             "AnimationSet walk { Animation { { f } AnimationKey { 0; 1; 0;4;1,0,0,0;;; } } }\n");
  ASSERT_EQ(p.result, 0) << p.error;
  EXPECT_EQ(p.outline.find("skipped"), std::string::npos) << p.outline;
  // Each object passed over leaves a "(not read)" line in the outline.
  for (const char* line : {"XSkinMeshHeader (not read)", "SkinWeights (not read)", "DeclData named (not read)",
                           "Wrapper (not read)", "AnimationSet walk (not read)", "AnimTicksPerSecond (not read)"}) {
    EXPECT_NE(p.outline.find(line), std::string::npos) << line << "\n" << p.outline;
  }
  ASSERT_EQ(p.root.child("frames").rNsa().size(), 1u);
  const pnt& frame = p.root.child("frames").item(0);
  EXPECT_FALSE(frame.has("FRAMETABS"));  // closed by its own brace
  EXPECT_FALSE(frame.has("frames"));
  EXPECT_TRUE(frame.has("ftm"));  // read after the skipped objects, in the right frame
  const cNameSpaceArray& meshes = frame.child("meshes").rNsa();
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].child("name").rString(), "good");
  // The MeshNormals inside DeclData did not attach to the good mesh.
  EXPECT_FALSE(meshes[0].has("norm"));
}

// 1999 nested frames is the deepest accepted: the walk down 1999 frames reaches the mesh.
TEST(XReader, NestingJustBelowTheLimitReads) {
  std::string text;
  for (int i = 0; i < 1999; ++i) text += "Frame f {\n";
  text += "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
  for (int i = 0; i < 1999; ++i) text += "}\n";
  const Parsed p = parseText(text);
  ASSERT_EQ(p.result, 0) << p.error;
  pnt node = p.root;
  for (int i = 0; i < 1999; ++i) node = node.child("frames").item(0);
  EXPECT_EQ(intsOf(node.child("meshes").item(0), "verti"), (std::vector<int32_t>{0, 1, 2}));
}

// The outline is a trace for "-v": by default a text file read as .x
// prints none of its words, only what was skipped.
TEST(XReader, TheOutlineIsShownOnlyWithTheDebugLevel) {
  // Words around the template are not echoed at the default level; only the skipped-template line
  // reaches the diagnostics.
  XFileReader reader(std::make_unique<std::istringstream>("words of a note Mesh bad { } and more words"));
  CapturedDiag shown;
  testing::internal::CaptureStderr();
  pnt root;
  reader.parse(root);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown.str(), "skipped Mesh bad: too few numbers\n");
}

// The outline indents by the brace depth, but no further than 32 levels:
// deep braces cannot make it grow with the square of the input.
TEST(XReader, OutlineIndentationIsCapped) {
  // Builds depth braces around a name and returns the length of the longest outline line that
  // contains the name.
  const auto longestLine = [](int depth) {
    XFileReader reader(
        std::make_unique<std::istringstream>(std::string(depth, '{') + " name " + std::string(depth, '}') + " "));
    CapturedTrace outline;
    testing::internal::CaptureStderr();
    pnt root;
    reader.parse(root);
    testing::internal::GetCapturedStderr();
    std::istringstream lines(outline.str());
    std::size_t longest = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("name") != std::string::npos) longest = std::max(longest, line.size());
    }
    return longest;
  };
  EXPECT_EQ(longestLine(3), std::string(3, '{').size() + 9 + 4);  // "{{{" then 3 indents and the name
  // At 10 levels the indent is 10 x 3 = 30 spaces.
  EXPECT_EQ(longestLine(10), 10 + 30 + 4u);
  // At 5000 levels the indent stops at 32 x 3 = 96 spaces, so only the braces' own length keeps
  // growing.
  EXPECT_EQ(longestLine(5000), 5000 + 96 + 4u);
}

TEST(XReader, NamesAndNumbersBetweenTemplates) {
  // Loose numbers before the frame are passed over; the quoted name and the missing mesh name both
  // come back as "_EmptyName".
  const Parsed p = parseText("1 2 3; Frame \"quoted\" { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }\n");
  ASSERT_EQ(p.result, 0) << p.error;
  const pnt& frame = p.root.child("frames").item(0);
  EXPECT_EQ(frame.child("name").rString(), "_EmptyName");
  EXPECT_EQ(frame.child("meshes").item(0).child("name").rString(), "_EmptyName");
}

}  // namespace

}  // namespace quorel
