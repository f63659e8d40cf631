// Model files built to freeze, flood or fool the readers: each is refused
// at once with its file named, or loads with what it lost said.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mesh/io/model_limits.h"
#include "mesh/io/model_loading.h"
#include "mesh/io/model_saving.h"
#include "mesh_fixtures.h"

namespace quorel {

namespace {

// Little-endian bytes of 32-bit values.
std::string bytesOf(std::initializer_list<uint32_t> values) {
  // Each value gives four chars, lowest byte first: 0x0102 becomes 02 01 00 00.
  std::string out;
  for (uint32_t v : values)
    for (int k = 0; k < 4; ++k) out += static_cast<char>(v >> (8 * k) & 0xFF);
  return out;
}

std::string floatBytes(std::initializer_list<float> values) {
  std::string out;
  for (float f : values) {
    uint32_t v = 0;
    // memcpy moves the float's bit pattern into an integer without breaking aliasing rules, so the
    // float's bits are written little-endian.
    std::memcpy(&v, &f, sizeof v);
    out += bytesOf({v});
  }
  return out;
}

// A triangle list: three vertices (two triangles' worth of corners over
// them), 16-bit indices.
std::string triangleBuffer(const std::vector<uint16_t>& indices) {
  // The positions take 36 bytes, nine floats, which is where gltfJson starts the index view; each
  // 16-bit index follows low byte first.
  std::string out = floatBytes({0, 0, 0, 1, 0, 0, 0, 1, 0});
  for (uint16_t i : indices) out += {static_cast<char>(i & 0xFF), static_cast<char>(i >> 8)};
  while (out.size() % 4 != 0) out += '\0';
  // Three indices give 36 + 6 = 42 bytes, padded to 44, the byteLength that the passwd case
  // passes.
  return out;
}

// glTF JSON of one mesh over `buffer` (its "uri"), with `indexCount`
// indices after the 36 bytes of positions, and the node list given.
std::string gltfJson(const std::string& uri, std::size_t bufferBytes, std::size_t indexCount,
                     const std::string& nodes = R"([{"mesh":0}])", const std::string& sceneNodes = "[0]") {
  // The buffer's byteLength is passed in apart from the file so a case can make the two disagree,
  // while the position accessor always claims three vertices.
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":)" + sceneNodes + R"(}],"nodes":)" + nodes +
         R"(,"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],"buffers":[{"uri":")" + uri +
         R"(","byteLength":)" + std::to_string(bufferBytes) +
         R"(}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":)" +
         std::to_string(2 * indexCount) +
         R"(}],"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
         R"({"bufferView":1,"componentType":5123,"count":)" +
         std::to_string(indexCount) + R"(,"type":"SCALAR"}]})";
}

// `count` nodes, each listing the next one twice: a tree of 2^count nodes
// to a reader that copies a node per reference.
std::string doublingNodes(int count) {
  std::string nodes = "[";
  for (int i = 0; i < count; ++i) {
    // For count 3 this gives [{children:[1,1]},{children:[2,2]},{mesh:0}]: every node but the last
    // lists the next one twice, so copying per reference doubles at each level.
    nodes += i + 1 < count ? R"({"children":[)" + std::to_string(i + 1) + "," + std::to_string(i + 1) + "]}," : R"({"mesh":0}])";
  }
  return nodes;
}

// A chain of `count` nodes, the last one holding the mesh.
std::string chainNodes(int count) {
  std::string nodes = "[";
  for (int i = 0; i < count; ++i)
    nodes += i + 1 < count ? R"({"children":[)" + std::to_string(i + 1) + "]}," : R"({"mesh":0}])";
  return nodes;
}

// Objects nested `depth` deep.
std::string nestedJson(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({"a":)";
  // Depth 2 gives {"a":{"a":0}}.
  return text + "0" + std::string(depth, '}');
}

// The JSON in a binary glTF container, padded as the format wants.
std::string glbOf(std::string json) {
  while (json.size() % 4 != 0) json += ' ';
  // The header is the magic, a version word and the total length, 12 header bytes plus an 8-byte
  // chunk header plus the padded JSON, followed by the chunk's length and type.
  return "glTF" + bytesOf({2, static_cast<uint32_t>(12 + 8 + json.size()), static_cast<uint32_t>(json.size()),
                           0x4E4F534A}) +
         json;
}

// A sparse file of `bytes` (no disk is used).
void writeSparseFile(const std::string& path, off_t bytes) {
  // truncate grows the empty file to bytes without writing data; an ASSERT here returns only from
  // this helper, so the calling test carries on.
  writeWholeFile(path, "");
  ASSERT_EQ(::truncate(path.c_str(), bytes), 0);
}

struct Refusal {
  const char* file;
  std::string bytes;
  std::string message;  // what follows "<path>: "; "*" before it: found anywhere in the message
};

TEST(HostileModels, RefusedAtOnceWithTheFileNamed) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("m"));
  // The same triangle buffer is written inside m and beside it, so the path cases differ only in
  // where the buffer lies.
  const std::string tri = triangleBuffer({0, 1, 2});
  writeWholeFile(dir.file("m/tri.bin"), tri);
  writeWholeFile(dir.file("outside.bin"), tri);
  const auto gltfLimit = static_cast<off_t>(mostModelFileBytes(ModelFormat::Gltf));
  // One byte over the glTF file limit.
  writeSparseFile(dir.file("m/huge.bin"), gltfLimit + 1);
  // Opening a FIFO for reading blocks until a writer appears, so a reader must refuse it as not a
  // regular file rather than open it.
  ASSERT_EQ(::mkfifo(dir.file("m/fifo.bin").c_str(), 0600), 0);
  // An ASCII PLY header with no end_header line, cut to 40 bytes for one case and placed after
  // 70000 spaces for the 64 KiB case.
  const std::string ply = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n";
  // A valid GLB over tri.bin, cut to a third of its length for the last case.
  const std::string glb = glbOf(gltfJson("tri.bin", tri.size(), 3));
  // A message starting with "*" only has to appear somewhere after the path prefix, so the
  // empty-file cases with "*" alone accept any message that names the file.
  const Refusal cases[] = {
      // A header cut short: the library would wait for the rest of it.
      {"m/cut.ply", ply.substr(0, 40), "the PLY header is cut: the file ends before \"end_header\""},
      {"m/cut_binary.ply", "ply\nformat binary_little_endian 1.0\nelement vertex 3\nend_hea",
       "the PLY header is cut: the file ends before \"end_header\""},
      {"m/long.ply", "ply\n" + std::string(70000, ' ') + "\n" + ply,
       "the PLY header does not end within 64 KiB"},
      // Node graphs that would copy a node per reference.
      {"m/doubling.gltf", gltfJson("tri.bin", tri.size(), 3, doublingNodes(41)),
       "*node 1 is listed as a child more than once (a node hierarchy is a tree)"},
      {"m/doubling.glb", glbOf(gltfJson("tri.bin", tri.size(), 3, doublingNodes(41))),
       "*node 1 is listed as a child more than once (a node hierarchy is a tree)"},
      {"m/shared.gltf", gltfJson("tri.bin", tri.size(), 3, R"([{"children":[2]},{"children":[2]},{"mesh":0}])", "[0,1]"),
       "*node 2 is listed as a child more than once"},
      {"m/cycle.gltf", gltfJson("tri.bin", tri.size(), 3, R"([{"children":[1]},{"children":[2]},{"children":[1],"mesh":0}])"),
       "*node 1 is listed as a child more than once"},
      {"m/loop.gltf", gltfJson("tri.bin", tri.size(), 3, R"([{"mesh":0},{"children":[2]},{"children":[1]}])"),
       "*is its own ancestor"},
      {"m/self.gltf", gltfJson("tri.bin", tri.size(), 3, R"([{"children":[0],"mesh":0}])"), "*node 0 is a child of itself"},
      {"m/deep.gltf", gltfJson("tri.bin", tri.size(), 3, chainNodes(300)), "*the node hierarchy is deeper than 256 levels"},
      {"m/stray.gltf", gltfJson("tri.bin", tri.size(), 3, R"([{"children":[7],"mesh":0}])"),
       "*node 0: child 7 is not a node (1 nodes)"},
      {"m/twice.gltf", gltfJson("tri.bin", tri.size(), 3, R"([{"mesh":0}])", "[0,0]"),
       "*scene 0: node 0 is not a root node"},
      {"m/nested.gltf", nestedJson(5000), "*JSON: nesting too deep"},
      // Buffers only from the model's folder, regular files of sane size.
      {"m/escape.gltf", gltfJson("../outside.bin", tri.size(), 3), "*outside.bin: outside the model's folder"},
      {"m/absolute.gltf", gltfJson(dir.file("outside.bin"), tri.size(), 3), "*outside.bin: "},
      {"m/passwd.gltf", gltfJson("../../../../../../../../etc/passwd", 44, 3), "*passwd: outside the model's folder"},
      {"m/fifo.gltf", gltfJson("fifo.bin", tri.size(), 3), "*fifo.bin: not a regular file"},
      {"m/huge.gltf", gltfJson("huge.bin", tri.size(), 3), "*huge.bin: larger than " + byteLimitText(gltfLimit)},
      // Files with nothing in them, or one byte changed.
      {"m/empty.glb", "", "*"},
      {"m/empty.x", "", "*"},
      {"m/empty.ns", "", "*"},
      {"m/empty.3ds", "", "*"},
      {"m/empty.stl", "", "0 bytes: shorter than the 84-byte header of a binary STL"},
      {"m/count.stl", std::string(80, 'x') + bytesOf({2}) + std::string(50, '\0'),
       "a binary STL of 2 triangles takes 184 bytes, the file has 134"},
      {"m/cut.glb", glb.substr(0, glb.size() / 3), "*"},
  };
  // Each case writes its file, loads it into a fresh root and takes the text of the exception
  // thrown.
  for (const Refusal& c : cases) {
    const std::string path = dir.file(c.file);
    writeWholeFile(path, c.bytes);
    pnt root = pnt::make(tNameSpace);
    CapturedDiag quiet;
    // Anything the readers print to stderr is captured and discarded.
    testing::internal::CaptureStderr();
    const std::string message = thrown([&] { loadModel(root, path.c_str()); });
    testing::internal::GetCapturedStderr();
    // The message must start with the full path and a colon; ASSERT ends the test there, because
    // the checks that follow depend on that prefix.
    ASSERT_TRUE(message.starts_with(path + ": ")) << c.file << ": " << message;
    if (c.message.starts_with('*')) {
      EXPECT_NE(message.find(c.message.substr(1)), std::string::npos) << c.file << ": " << message;
    } else {
      EXPECT_EQ(message, path + ": " + c.message) << c.file;
    }
    // A refused file must leave no meshes in root, so nothing read before the refusal is kept.
    EXPECT_FALSE(root.has("meshes")) << c.file;
  }
}

// Inside its folder a buffer may take any way there, ".." included.
TEST(HostileModels, BuffersInsideTheFolderLoad) {
  TempDir dir;
  // sub exists so that "sub/../tri.bin" resolves inside m.
  std::filesystem::create_directories(dir.file("m/sub"));
  const std::string tri = triangleBuffer({0, 1, 2});
  writeWholeFile(dir.file("m/tri.bin"), tri);
  // Three spellings of the same file inside the folder, each expected to load all three indices
  // with no losses.
  for (const char* uri : {"tri.bin", "sub/../tri.bin", "./tri.bin"}) {
    writeWholeFile(dir.file("m/a.gltf"), gltfJson(uri, tri.size(), 3));
    pnt root;
    std::vector<std::string> losses;
    CapturedDiag quiet;
    ASSERT_EQ(thrown([&] { loadModel(root, dir.file("m/a.gltf").c_str(), &losses); }), "<nothing thrown>") << uri;
    EXPECT_EQ(intsOf(root.child("meshes").item(0), "verti").size(), 3u) << uri;
    EXPECT_TRUE(losses.empty()) << uri << ": " << losses.front();
  }
}

struct Loss {
  const char* what;
  std::string texture;   // the OBJ's map_Kd, or empty for the cases below
  std::string expected;  // a line of the losses holds it
};

// A model that loads without part of itself says what it lost.
TEST(HostileModels, LossesAreNamed) {
  TempDir dir;
  // A directory, a symlink to itself, a FIFO, a 1 GiB sparse file, a file beside the folder and a
  // PNG file each make one texture that cannot be used.
  std::filesystem::create_directories(dir.file("m/folder.jpg"));
  std::filesystem::create_symlink("loop.jpg", dir.file("m/loop.jpg"));
  ASSERT_EQ(::mkfifo(dir.file("m/fifo.jpg").c_str(), 0600), 0);
  writeSparseFile(dir.file("m/huge.jpg"), off_t{1} << 30);
  writeWholeFile(dir.file("beside.jpg"), "\xFF\xD8 not really");
  writeWholeFile(dir.file("m/picture.png"), "\x89PNG\r\n");
  const Loss cases[] = {
      {"fifo", "fifo.jpg", "texture \"fifo.jpg\" not read: not a regular file"},
      {"device", "/dev/zero", "texture \"/dev/zero\" not read: an absolute path is not read"},
      {"folder", "folder.jpg", "texture \"folder.jpg\" not read: is a directory"},
      {"loop", "loop.jpg", "texture \"loop.jpg\" not read: "},
      {"huge", "huge.jpg", "texture \"huge.jpg\" not read: larger than 64 MiB"},
      {"absolute", dir.file("beside.jpg"), "not read: an absolute path is not read"},
      {"up", "../beside.jpg", "texture \"../beside.jpg\" not read: a path with \"..\" is not read"},
      {"missing", "missing.jpg", "texture \"missing.jpg\" not read: "},
      {"png", "picture.png", "texture \"picture.png\" not used: not a JPEG image"},
  };
  for (const Loss& c : cases) {
    // Each case rewrites the material with its map_Kd and a one-triangle OBJ that uses it, so only
    // the texture read can fail.
    writeWholeFile(dir.file("m/t.mtl"), "newmtl skin\nmap_Kd " + c.texture + "\n");
    writeWholeFile(dir.file("m/t.obj"),
                   "mtllib t.mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
    pnt root;
    std::vector<std::string> losses;
    CapturedDiag quiet;
    ASSERT_EQ(thrown([&] { loadModel(root, dir.file("m/t.obj").c_str(), &losses); }), "<nothing thrown>") << c.what;
    // Exactly one loss line is expected per case, and the mesh keeps its three corners.
    ASSERT_EQ(losses.size(), 1u) << c.what;
    EXPECT_NE(losses[0].find(c.expected), std::string::npos) << c.what << ": " << losses[0];
    EXPECT_EQ(intsOf(root.child("meshes").item(0), "verti").size(), 3u) << c.what << ": the mesh itself stays";
  }
}

TEST(HostileModels, SideFilesAndDroppedFacesAreNamed) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("m"));
  // outside.mtl sits above m, so "mtllib ../outside.mtl" leaves the folder.
  writeWholeFile(dir.file("outside.mtl"), "newmtl skin\n");
  const auto objLimit = static_cast<off_t>(mostModelFileBytes(ModelFormat::Obj));
  writeSparseFile(dir.file("m/huge.mtl"), objLimit + 1);
  const std::string obj = "usemtl skin\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  // Index 7 in the second triangle points past the three vertices, so the glTF case expects that
  // triangle dropped and 3 corners kept.
  const std::string twoTriangles = triangleBuffer({0, 1, 2, 0, 1, 7});
  writeWholeFile(dir.file("m/two.bin"), twoTriangles);
  struct Case {
    const char* file;
    std::string bytes, expected;
    // corners is the expected length of verti after loading.
    std::size_t corners;
  } cases[] = {
      {"m/escape.obj", "mtllib ../outside.mtl\n" + obj, "outside.mtl: outside the model's folder, not read", 3},
      {"m/huge.obj", "mtllib huge.mtl\n" + obj, "huge.mtl: larger than " + byteLimitText(objLimit) + ", not read", 3},
      {"m/index.gltf", gltfJson("two.bin", twoTriangles.size(), 6), "out-of-range indices", 3},
      {"m/nan.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv nan 0 0\nf 1 2 3\nf 1 2 4\n",
       "1 triangle dropped: a corner's coordinates are not finite", 3},
      {"m/inf.x",
       "xof 0302txt 0064\nMesh m { 5; 0;0;0;, 1;0;0;, 0;1;0;, 1e39;0;0;, 0;-1e39;0;; 3; 3;0,1,2;, 3;0,1,3;, 3;4,1,2;; }\n",
       "2 triangles dropped: a corner's coordinates are not finite", 3},
  };
  // In the NaN OBJ and in the .x file, where 1e39 and -1e39 exceed the float range, the triangles
  // using those vertices are dropped and only the first triangle's 3 corners remain.
  for (const Case& c : cases) {
    writeWholeFile(dir.file(c.file), c.bytes);
    pnt root;
    std::vector<std::string> losses;
    CapturedDiag quiet;
    testing::internal::CaptureStderr();
    ASSERT_EQ(thrown([&] { loadModel(root, dir.file(c.file).c_str(), &losses); }), "<nothing thrown>") << c.file;
    testing::internal::GetCapturedStderr();
    std::string all;
    for (const std::string& line : losses) all += line + "\n";
    EXPECT_NE(all.find(c.expected), std::string::npos) << c.file << ": " << all;
    const pnt& mesh = root.child("meshes").item(0);
    EXPECT_EQ(intsOf(mesh, "verti").size(), c.corners) << c.file;
    // Every stored position must be finite, so a non-finite vertex that no kept triangle uses is
    // not kept either.
    for (const float v : floatsOf(mesh, "vert")) EXPECT_TRUE(std::isfinite(v)) << c.file;
  }
  // When the only triangle has a non-finite corner nothing is left, and loading throws with the
  // path instead of reporting a loss.
  writeWholeFile(dir.file("m/allnan.obj"), "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  pnt root;
  CapturedDiag quiet;
  EXPECT_EQ(thrown([&] { loadModel(root, dir.file("m/allnan.obj").c_str()); }),
            dir.file("m/allnan.obj") + ": no triangle has finite coordinates");
}

}  // namespace

}  // namespace quorel

namespace quorel {

namespace {

// What the writers make, the readers take: a mesh of the largest size read
// fits the file limit of every written format, at the bytes per triangle
// each writer spends on a textured mesh with long coordinates.
TEST(ModelLimits, TheLargestMeshWrittenFitsTheReadersLimit) {
  TempDir dir;
  pnt mesh = gridMesh(120, 120, 0.37f);
  const int32_t n = mesh.child("vert").rCa().ny;
  float* p = mesh.child("vert").rCa().as<float>();
  std::vector<float> textc;
  for (int32_t j = 0; j < n; ++j) {
    // Scaling by 0.0123457 and adding thirds gives coordinates with many significant digits, so
    // text formats spend the most characters per number.
    for (int k = 0; k < 3; ++k) p[3 * j + k] = p[3 * j + k] * 0.0123457f + 0.5f * k + 1.0f / 3;
    // fmod keeps texture coordinates under 8 in magnitude while leaving them with long fractions.
    textc.insert(textc.end(), {std::fmod(p[3 * j] * 97, 8.0f), std::fmod(p[3 * j + 1] * 89, 8.0f), 0.0f});
  }
  mesh.addArray("textc", floatArray(textc));
  // An 8 x 8 RGBA texture, 32 floats wide, so formats that store a texture pay for it as well.
  mesh.addArray("texture", floatArray(std::vector<float>(8 * 8 * 4, 0.5f), 4 * 8));
  mesh.addInt("RGBA", 1);
  const pnt root = makeRoot({mesh});
  const double triangles = mesh.child("verti").rCa().ny;
  for (const ModelFormat format : {ModelFormat::Stl, ModelFormat::Ply, ModelFormat::Glb, ModelFormat::Obj,
                                   ModelFormat::X}) {
    const std::string path = dir.file(std::string("m") + suffixOf(format));
    CapturedDiag quiet;
    saveModel(root, path);
    // Fixed costs such as headers and the texture are spread over the triangles here, which makes
    // the projected size larger than it is and the check stricter.
    const double perTriangle = static_cast<double>(std::filesystem::file_size(path)) / triangles;
    // A mesh of kMostModelTriangles at this rate must fit within the format's read limit.
    EXPECT_LE(perTriangle * static_cast<double>(kMostModelTriangles), static_cast<double>(mostModelFileBytes(format)))
        << suffixOf(format) << ": " << perTriangle << " bytes a triangle";
  }
}

// A binary STL is welded by exact position as it streams in.
TEST(BinaryStl, CornersAreWeldedByPosition) {
  TempDir dir;
  // The 7 x 5 grid has 8 x 6 = 48 distinct corners and 70 triangles; STL stores each triangle's
  // corners apart, so getting 48 vertices back shows welding by position rebuilt the shared
  // vertices.
  const pnt root = makeRoot({gridMesh(7, 5)});
  CapturedDiag quiet;
  saveModel(root, dir.file("g.stl"));
  pnt loaded;
  loadModel(loaded, dir.file("g.stl").c_str());
  const pnt& mesh = loaded.child("meshes").item(0);
  EXPECT_EQ(mesh.child("vert").rCa().ny, 8 * 6);
  EXPECT_EQ(mesh.child("verti").rCa().ny, 7 * 5 * 2);
  const std::vector<float> original = floatsOf(root.child("meshes").item(0), "vert");
  const std::vector<int32_t> corners = intsOf(root.child("meshes").item(0), "verti");
  const std::vector<float> read = floatsOf(mesh, "vert");
  const std::vector<int32_t> readCorners = intsOf(mesh, "verti");
  // Vertex order may change in the file, so corners are compared through each mesh's own index
  // list rather than by vertex number.
  for (std::size_t i = 0; i < corners.size(); ++i) {
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(read[3 * readCorners[i] + k], original[3 * corners[i] + k], 1e-5f) << "corner " << i;
  }
}

}  // namespace

}  // namespace quorel
