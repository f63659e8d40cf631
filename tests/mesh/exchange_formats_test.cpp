// The exchange formats (glTF, OBJ with its material, PLY, STL): written and
// read back, their units and axes as other programs see them, and saves of
// a model with its companions as one set.

#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <assimp/Importer.hpp>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>

#include "mesh/io/model_format.h"
#include "mesh/io/model_loading.h"
#include "mesh/io/model_saving.h"
#include "mesh/io/model_units.h"
#include "mesh_fixtures.h"

namespace quorel {

namespace {

constexpr int kTextureWidth = 32, kTextureHeight = 16;

// A sphere of `radius` cells standing on the page at (cx, cy), textured:
// each vertex's texel follows its position, the texture is a colour ramp.
pnt texturedSphere(float radius, float cx = 1.5f, float cy = -0.5f) {
  pnt mesh = icosphere(2);
  cArray& vert = mesh.child("vert").rCa();
  float* p = vert.as<float>();
  std::vector<float> textc;
  for (int32_t j = 0; j < vert.ny; ++j) {
    textc.insert(textc.end(),
                 {(p[3 * j] + 1.0f) * 0.5f * kTextureWidth, (1.0f - p[3 * j + 2]) * 0.5f * (kTextureHeight - 1), 0.0f});
    p[3 * j] = cx + radius * p[3 * j];
    p[3 * j + 1] = cy + radius * p[3 * j + 1];
    p[3 * j + 2] = radius + radius * p[3 * j + 2];
  }
  mesh.addArray("textc", floatArray(textc));
  std::vector<float> texture;
  for (int r = 0; r < kTextureHeight; ++r) {
    for (int c = 0; c < kTextureWidth; ++c) {
      texture.insert(texture.end(),
                     {static_cast<float>(c) / kTextureWidth, static_cast<float>(r) / kTextureHeight, 0.5f, 1.0f});
    }
  }
  mesh.addArray("texture", floatArray(texture, 4 * kTextureWidth));
  mesh.addInt("RGBA", 1);
  return makeRoot({mesh});
}

struct Bounds {
  std::array<float, 3> low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
  void take(float x, float y, float z) {
    const float v[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], v[k]), high[k] = std::max(high[k], v[k]);
  }
};

Bounds boundsOf(const cArray& vert) {
  Bounds b;
  const float* p = vert.as<float>();
  for (int32_t j = 0; j < vert.ny; ++j) b.take(p[3 * j], p[3 * j + 1], p[3 * j + 2]);
  return b;
}

// The texel of each vertex, by its position rounded to a thousandth of a cell.
std::map<std::array<long, 3>, std::array<float, 2>> texelsByPosition(const pnt& mesh) {
  std::map<std::array<long, 3>, std::array<float, 2>> out;
  const float* p = mesh.child("vert").rCa().as<float>();
  const float* t = mesh.child("textc").rCa().as<float>();
  for (int32_t j = 0; j < mesh.child("vert").rCa().ny; ++j) {
    out[{std::lround(p[3 * j] * 1000), std::lround(p[3 * j + 1] * 1000), std::lround(p[3 * j + 2] * 1000)}] = {
        t[3 * j], t[3 * j + 1]};
  }
  return out;
}

// Written and read with the same cell size, a model comes back in the
// cells it had, whatever the scale of the millimetres in between.
TEST(ExchangeFormats, EachFormatReadsBackAsItWasWritten) {
  struct Case {
    const char* name;
    bool textureCoordinates;
    double cellMillimetres = kDefaultCellMillimetres;
  } cases[] = {{"m.glb", true},        {"m.obj", true},        {"m.ply", true},
               {"m.stl", false},       {"m.ply", true, 10.0},  {"m.stl", false, 25.0},
               {"m.glb", true, 12.5}};
  const pnt source = texturedSphere(2.0f);
  const pnt& sourceMesh = source.child("meshes").item(0);
  const Bounds expected = boundsOf(sourceMesh.child("vert").rCa());
  for (const Case& c : cases) {
    TempDir dir;
    CapturedDiag quiet;
    const ModelUnits units = checkedModelUnits(c.cellMillimetres);
    saveModel(source, dir.file(c.name), units);
    pnt back;
    loadModel(back, dir.file(c.name).c_str(), nullptr, units);
    ASSERT_EQ(back.child("meshes").rNsa().size(), 1u) << c.name;
    const pnt& mesh = back.child("meshes").item(0);
    EXPECT_EQ(mesh.child("vert").rCa().ny, sourceMesh.child("vert").rCa().ny) << c.name;
    EXPECT_EQ(mesh.child("verti").rCa().ny, sourceMesh.child("verti").rCa().ny) << c.name;
    const Bounds read = boundsOf(mesh.child("vert").rCa());
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(read.low[k], expected.low[k], 1e-4) << c.name << " axis " << k;
      EXPECT_NEAR(read.high[k], expected.high[k], 1e-4) << c.name << " axis " << k;
    }
    ASSERT_EQ(mesh.has("textc"), c.textureCoordinates) << c.name;
    if (!c.textureCoordinates) continue;
    ASSERT_TRUE(mesh.has("texture")) << c.name << ": the texture travels with the model";
    EXPECT_EQ(mesh.child("texture").rCa().nx, 4 * kTextureWidth) << c.name;
    EXPECT_EQ(mesh.child("texture").rCa().ny, kTextureHeight) << c.name;
    const auto want = texelsByPosition(sourceMesh);
    const auto got = texelsByPosition(mesh);
    ASSERT_EQ(got.size(), want.size()) << c.name;
    for (const auto& [position, texel] : want) {
      const auto it = got.find(position);
      ASSERT_NE(it, got.end()) << c.name;
      EXPECT_NEAR(it->second[0], texel[0], 1e-3) << c.name;
      EXPECT_NEAR(it->second[1], texel[1], 1e-3) << c.name;
    }
  }
}

// Other programs read the file as it stands: a sphere of radius R cells is
// 2 R x 19.05 mm across, stands on the page (Z up; glTF Y up), and a page
// printed at another scale gives another size.
TEST(ExchangeFormats, MillimetresAndTheUpAxisAsOtherProgramsReadThem) {
  constexpr float kRadius = 1.5f;
  struct Case {
    const char* name;
    double cellMillimetres;
    int up;  // the axis that points away from the page
  } cases[] = {{"m.stl", kDefaultCellMillimetres, 2},
               {"m.glb", kDefaultCellMillimetres, 1},
               {"m.ply", 10.0, 2},
               {"m.glb", 25.0, 1}};
  for (const Case& c : cases) {
    TempDir dir;
    saveModel(texturedSphere(kRadius, 0.0f, 0.0f), dir.file(c.name), checkedModelUnits(c.cellMillimetres));
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(dir.file(c.name), 0);
    ASSERT_NE(scene, nullptr) << c.name << ": " << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh& mesh = *scene->mMeshes[0];
    // The centre is at height R above the page; every vertex lies R from it.
    aiVector3D centre(0, 0, 0);
    centre[static_cast<unsigned>(c.up)] = static_cast<float>(kRadius * c.cellMillimetres);
    float farthest = 0;
    for (unsigned j = 0; j < mesh.mNumVertices; ++j)
      farthest = std::max(farthest, (mesh.mVertices[j] - centre).Length());
    const double diameter = 2.0 * kRadius * c.cellMillimetres;
    EXPECT_NEAR(2 * farthest, diameter, 0.01 * diameter) << c.name << " at " << c.cellMillimetres << " mm";
    float lowest = 1e30f;
    for (unsigned j = 0; j < mesh.mNumVertices; ++j)
      lowest = std::min(lowest, mesh.mVertices[j][static_cast<unsigned>(c.up)]);
    EXPECT_GE(lowest, -1e-3f) << c.name << ": nothing below the page";
  }
}

TEST(ExchangeFormats, CellSizeOption) {
  EXPECT_DOUBLE_EQ(parseCellMillimetres("12.5"), 12.5);
  for (const char* bad : {"", "12mm", "abc", "0", "-3", "nan", "1e9"})
    EXPECT_FALSE(thrown([&] { parseCellMillimetres(bad); }).empty()) << bad;
  EXPECT_DOUBLE_EQ(ModelUnits{}.cellMillimetres, kDefaultCellMillimetres);
  EXPECT_FALSE(thrown([] { checkedModelUnits(0.0); }).empty());
  EXPECT_DOUBLE_EQ(checkedModelUnits(12.5).cellMillimetres, 12.5);
}

// The units told to the user name the cell size the save was given.
TEST(ExchangeFormats, UnitsNameTheCellSizeGiven) {
  EXPECT_EQ(unitsOf(ModelFormat::ThreeDs, ModelUnits{}), "board cells (1 cell = 19.05 mm)");
  EXPECT_EQ(unitsOf(ModelFormat::ThreeDs, checkedModelUnits(12.0)), "board cells (1 cell = 12 mm)");
  EXPECT_EQ(unitsOf(ModelFormat::Stl, checkedModelUnits(12.0)), "millimetres, Z up");
  EXPECT_EQ(unitsOf(ModelFormat::Glb, checkedModelUnits(12.0)), "millimetres, Y up");
}

TEST(ExchangeFormats, ObjNamesItsMaterialAndImageBesideIt) {
  TempDir dir;
  saveModel(texturedSphere(1.0f), dir.file("scan.obj"));
  const std::string obj = readWholeFile(dir.file("scan.obj"));
  EXPECT_NE(obj.find("mtllib scan.mtl\n"), std::string::npos);
  EXPECT_NE(obj.find("\nvt "), std::string::npos);
  EXPECT_TRUE(std::regex_search(obj, std::regex("\nf +1/1/1 +\\d+/\\d+/\\d+ +\\d+/\\d+/\\d+\n")))
      << "faces name position, texel and normal";
  EXPECT_NE(readWholeFile(dir.file("scan.mtl")).find("map_Kd scan.obj.jpg"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.file("scan.obj.jpg")));
  EXPECT_EQ(dir.entryCount(), 3u);
}

// A model and its companions are one save: a companion that cannot be
// saved (its name taken by a FIFO) keeps every old file; through a link the
// companions land beside the file the link names.
TEST(ExchangeFormats, AModelAndItsCompanionsAreSavedAsOneSet) {
  struct Case {
    const char* model;
    const char* companion;
  } cases[] = {{"m.obj", "m.mtl"}, {"m.obj", "m.obj.jpg"}, {"m.ply", "m.ply.jpg"}};
  for (const Case& c : cases) {
    TempDir dir;
    writeWholeFile(dir.file(c.model), "old model");
    ASSERT_EQ(::mkfifo(dir.file(c.companion).c_str(), 0600), 0);
    const std::string message = thrown([&] { saveModel(texturedSphere(1.0f), dir.file(c.model)); });
    EXPECT_EQ(message, "write error: " + dir.file(c.companion) + ": not a regular file, not replaced") << c.companion;
    EXPECT_EQ(readWholeFile(dir.file(c.model)), "old model") << c.companion;
    EXPECT_EQ(dir.entryCount(), 2u) << c.companion << ": nothing else left";
  }
  TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  std::filesystem::create_directory(dir.file("links"));
  writeWholeFile(dir.file("real/scan.obj"), "old");
  std::filesystem::create_symlink("../real/scan.obj", dir.file("links/m.obj"));
  saveModel(texturedSphere(1.0f), dir.file("links/m.obj"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("links/m.obj")));
  for (const char* name : {"real/scan.mtl", "real/scan.obj.jpg"})
    EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
  EXPECT_NE(readWholeFile(dir.file("real/scan.obj")).find("mtllib scan.mtl"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("links")), {}), 1);
  EXPECT_FALSE(thrown([&] { saveModel(texturedSphere(1.0f), dir.file("line\nbreak.obj")); }).empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("line\nbreak.obj")));
}

TEST(ExchangeFormats, PlyColoursAreSampledFromTheTexture) {
  TempDir dir;
  saveModel(texturedSphere(1.0f), dir.file("m.ply"));
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(dir.file("m.ply"), 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  const aiMesh& mesh = *scene->mMeshes[0];
  ASSERT_TRUE(mesh.HasVertexColors(0));
  ASSERT_TRUE(mesh.HasTextureCoords(0));
  // The ramp: red follows the texel column, green the row, blue is half.
  for (unsigned j = 0; j < mesh.mNumVertices; ++j) {
    const aiColor4D& colour = mesh.mColors[0][j];
    const float u = mesh.mTextureCoords[0][j].x;
    EXPECT_NEAR(colour.r, std::min(u, 1.0f - 1.0f / kTextureWidth), 1.5f / kTextureWidth) << j;
    EXPECT_NEAR(colour.b, 0.5f, 0.01f) << j;
  }
}

TEST(ExchangeFormats, DamagedFilesAreRefusedWithTheReadersMessage) {
  TempDir dir;
  saveModel(texturedSphere(1.0f), dir.file("good.glb"));
  const std::string glb = readWholeFile(dir.file("good.glb"));
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut.glb", glb.substr(0, glb.size() / 2)},  // its header names the whole length: not a .glb
      {"json.glb", "glTF\x02\0\0\0" + std::string("\x14\0\0\0", 4) + "{\"asset\":{}}xxxx"},
      {"header.ply", "ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\nproperty float x\nend_header\n"},
      {"faces.ply",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
       "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n3 0 5 9\n"},
      {"empty.obj", "# nothing\n"},
      {"bad.obj", "v 1 2 3\nf 1 2 99\n"},
      {"words.stl", "solid x\n facet normal a b c\n"},
      {"count.stl", std::string(80, 'x') + std::string("\xff\xff\xff\x0f", 4) + std::string(50, '\0')},
  };
  for (const Case& c : cases) {
    writeWholeFile(dir.file(c.name), c.bytes);
    pnt root = pnt::make(tNameSpace);
    CapturedDiag quiet;
    const std::string message = thrown([&] { loadModel(root, dir.file(c.name).c_str()); });
    EXPECT_FALSE(message.empty()) << c.name;
    EXPECT_NE(message.find(c.name), std::string::npos) << c.name << ": " << message;
    EXPECT_FALSE(root.has("meshes")) << c.name << ": the view keeps its model";
  }
}

TEST(ExchangeFormats, SuffixesAndContent) {
  for (const char* name : {"a.glb", "a.GLB", "a.ply", "a.stl", "a.obj", "a.x", "a.3ds", "a.3DS", "a.ns"})
    EXPECT_TRUE(saveFormatOf(name).has_value()) << name;
  for (const char* name : {"a.gltf", "a.jpg", "a", "a.glb.txt"}) EXPECT_FALSE(saveFormatOf(name).has_value()) << name;
  TempDir dir;
  const pnt sphere = texturedSphere(1.0f);
  for (const char* name : {"m.glb", "m.ply", "m.stl", "m.obj"}) {
    saveModel(sphere, dir.file(name));
    // Content decides where it can: a renamed binary file is still found.
    const std::string renamed = dir.file(std::string(name) + ".bin");
    std::filesystem::copy_file(dir.file(name), renamed);
    EXPECT_STREQ(modelFormatOf(dir.file(name)), name + 1) << name;
    EXPECT_EQ(exchangeFormatOf(renamed).has_value(), std::string(name) != "m.obj") << name;
  }
}

}  // namespace

}  // namespace quorel
