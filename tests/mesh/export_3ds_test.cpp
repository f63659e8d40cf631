/*
 * Tests of the .3ds exporter and the helpers it depends on: JPEG texture encoding, colour
 * conversion and angle distance. texturedQuad builds the fixture, a unit quad with a two-coloured
 * texture. Most tests save it with saveModel3ds or saveAs3ds, then read the result back through
 * Loader3ds, lib3ds or Assimp, and check the JPEG written beside the model. The save tests use
 * FIFOs, symlinks, backslashes and long names to check that a model and its texture succeed or
 * fail together, and that the texture name the material holds points at the JPEG actually written.
 * cornerTriples compares surfaces regardless of vertex numbering, so a mesh split on export can be
 * checked against the original.
 */
#include "mesh/io/export_3ds.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

#include "mesh/colour_conversion.h"
#include "mesh/io/jpeg_texture.h"
#include "mesh/io/loader_3ds.h"
#include "mesh/io/model_loading.h"
#include "mesh_fixtures.h"
#include "quorel/numbers.h"
#include "support/jpeg_image.h"

namespace quorel {

namespace {

using Image = JpegImage;

// A quad with per-vertex texture coordinates and an RGBA texture of w x h
// pixels whose left half is red and right half blue (the other way round
// when `blueLeft`).
pnt texturedQuad(int w, int h, bool blueLeft = false) {
  // Four corners of the unit square in the z = 0 plane, as two triangles 0-1-2 and 0-2-3 that
  // share the diagonal 0-2.
  pnt mesh = makeMesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3});
  // Texture coordinates are in pixels with a zero third component: x runs 0..w and y runs
  // 0..h-0.5. The lib3ds checks below expect u = x / w and v = (h - 0.5 - y) / h. For h = 8,
  // vertex 0 (y = 0) gives v = 7.5 / 8 and vertex 2 (y = 7.5) gives v = 0.
  mesh.addArray("textc", floatArray({0, 0, 0, static_cast<float>(w), 0, 0, static_cast<float>(w),
                                     static_cast<float>(h) - 0.5f, 0, 0, 0.5f, 0}));
  // Row-major, four floats per pixel; the green channel is never written, so it stays at the
  // vector's zero fill.
  std::vector<float> tex(static_cast<std::size_t>(4 * w * h));
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      float* p = &tex[4 * (static_cast<std::size_t>(r) * w + c)];
      // Column c is in the left half when c < w / 2 (columns 0..3 for w = 8); comparing with
      // blueLeft flips which half is red.
      const bool left = (c < w / 2) != blueLeft;
      p[0] = left ? 1.0f : 0.0f;
      p[2] = left ? 0.0f : 1.0f;
      p[3] = 1.0f;
    }
  }
  // The row width is 4 * w floats, so a consumer recovers the pixel width as nx / 4, as the Jpeg
  // test does.
  mesh.addArray("texture", floatArray(tex, 4 * w));
  mesh.addInt("RGBA", 1);
  return mesh;
}

// Lets unique_ptr free a lib3ds file on every exit, including the early returns of failed ASSERTs.
struct Lib3dsFileDeleter {
  void operator()(Lib3dsFile* f) const { lib3ds_file_free(f); }
};

TEST(Export3ds, SavedFileReadsBackAndOpensInLib3ds) {
  TempDir dir;
  const std::string path = dir.file("scan.3ds");
  // Two meshes with differently sized and mirrored textures, so the JPEG check below can tell
  // which mesh's texture was kept.
  pnt first = texturedQuad(16, 8);
  pnt second = texturedQuad(8, 4, true);
  CapturedDiag quiet;
  saveModel3ds(makeRoot({first, second}), path);

  pnt back = pnt::make(tNameSpace);
  Loader3ds(path).load(back);
  const cNameSpaceArray& meshes = back.child("meshes").rNsa();
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_EQ(meshes[0].child("name").rString(), "cube");
  EXPECT_EQ(meshes[1].child("name").rString(), "cube1");
  for (const pnt& mesh : meshes) {
    EXPECT_EQ(floatsOf(mesh, "vert"), floatsOf(first, "vert"));
    EXPECT_EQ(intsOf(mesh, "verti"), intsOf(first, "verti"));
    // Each mesh reads back with an identity 4 x 4 transform, written row by row.
    EXPECT_EQ(floatsOf(mesh, "ftm"), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  }

  // A second, independent reader checks the file structure that Loader3ds does not expose.
  std::unique_ptr<Lib3dsFile, Lib3dsFileDeleter> file(lib3ds_file_load(path.c_str()));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->frames, 360);
  ASSERT_NE(file->materials, nullptr);
  EXPECT_STREQ(file->materials->name, "c_tex");
  EXPECT_STREQ(file->materials->texture1_map.name, "scan.3ds.jpg");
  const Lib3dsMesh* mesh = file->meshes;
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->texels, 4u);
  // Vertex 1 has x = w, so u = w / w = 1.
  EXPECT_FLOAT_EQ(mesh->texelL[1][0], 1.0f);                // u = x / w
  EXPECT_FLOAT_EQ(mesh->texelL[0][1], (8 - 0.5f - 0) / 8);  // v = (h - 0.5 - y) / h
  EXPECT_FLOAT_EQ(mesh->texelL[2][1], 0.0f);
  EXPECT_STREQ(mesh->faceL[0].material, "c_tex");
  ASSERT_NE(file->cameras, nullptr);
  EXPECT_STREQ(file->cameras->name, "camera01");
  // Each instance node binds to exactly one mesh, by name.
  std::multiset<std::string> meshNames, nodeNames;
  for (const Lib3dsMesh* m = file->meshes; m != nullptr; m = m->next) meshNames.insert(m->name);
  const Lib3dsNode* cameraNode = nullptr;
  // Walks the flat node list, collecting object-node names to compare against mesh names and
  // picking out the camera node.
  for (const Lib3dsNode* n = file->nodes; n != nullptr; n = n->next) {
    if (n->type == LIB3DS_OBJECT_NODE) {
      nodeNames.insert(n->name);
      EXPECT_STREQ(n->data.object.instance, "01");
    }
    if (n->type == LIB3DS_CAMERA_NODE) cameraNode = n;
  }
  EXPECT_EQ(meshNames, (std::multiset<std::string>{"cube", "cube1"}));
  EXPECT_EQ(nodeNames, meshNames);
  ASSERT_NE(cameraNode, nullptr);
  int keys = 0;
  // Keys are expected every 10 frames from 0 to 360, which gives 37 keys; key 9, at frame 90, must
  // sit at (0, 100, 50).
  for (const Lib3dsLin3Key* k = cameraNode->data.camera.pos_track.keyL; k != nullptr; k = k->next, ++keys) {
    EXPECT_EQ(k->tcb.frame, 10 * keys);
    if (keys == 9) {
      EXPECT_NEAR(k->value[0], 0, 1e-4);
      EXPECT_NEAR(k->value[1], 100, 1e-4);
      EXPECT_NEAR(k->value[2], 50, 1e-4);
    }
  }
  EXPECT_EQ(keys, 37);

  // Beside the .3ds, holding the last mesh's texture: 8 x 4, blue on the left.
  const Image jpeg = decodeJpeg(readWholeFile(dir.file("scan.3ds.jpg")));
  ASSERT_EQ(jpeg.width, 8);
  ASSERT_EQ(jpeg.height, 4);
  // Pixel (1, 1) of an 8-wide RGB image starts at byte 3 * (1 * 8 + 1) = 27.
  EXPECT_LT(jpeg.rgb[3 * (8 + 1)], 64);       // red of pixel (1, 1)
  EXPECT_GT(jpeg.rgb[3 * (8 + 1) + 2], 192);  // blue of pixel (1, 1)
}

TEST(Export3ds, BackslashInTheFileNameKeepsTheTextureReference) {
  TempDir dir;
  // A backslash is an ordinary name character on POSIX, yet the reference keeps only the part
  // after it, and the JPEG must exist under that shorter name in the same directory.
  const std::string path = dir.file("scan\\one.3ds");  // one file name on this system
  CapturedDiag quiet;
  saveAs3ds(makeRoot({texturedQuad(4, 4)}), path);
  ASSERT_TRUE(std::filesystem::exists(path));
  std::unique_ptr<Lib3dsFile, Lib3dsFileDeleter> file(lib3ds_file_load(path.c_str()));
  ASSERT_TRUE(file);
  const std::string reference = file->materials->texture1_map.name;
  EXPECT_EQ(reference, "one.3ds.jpg");
  EXPECT_TRUE(std::filesystem::exists(dir.file(reference)));  // where the reference points
}

// Each case must fail with its exact message and leave neither the model nor its .jpg behind.
TEST(Export3ds, RefusesWhatTheFormatCannotHoldBeforeWritingAnything) {
  TempDir dir;
  struct Case {
    const char* what;
    pnt root;
    std::string path;
    std::string message;
  } cases[] = {
      {"index out of range", makeRoot({makeMesh({0, 0, 0}, {0, 0, 1})}), dir.file("bad.3ds"),
       "mesh 0: a triangle index is out of range (1 vertices)"},
      {"unwritable place", makeRoot({texturedQuad(4, 4)}), dir.file("no/such/dir/a.3ds"),
       "write error: " + dir.file("no/such/dir/a.3ds") + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    CapturedDiag quiet;
    EXPECT_EQ(thrown([&] { saveAs3ds(c.root, c.path); }), c.message) << c.what;
    EXPECT_FALSE(std::filesystem::exists(c.path)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(c.path + ".jpg")) << c.what;
  }
}

// The model and its texture are one save: a texture that cannot be saved
// (its name taken by a FIFO) keeps the old model, and a model that cannot
// be saved leaves no new texture.
TEST(Export3ds, FailedSaveKeepsThePreviousFiles) {
  TempDir dir;
  const std::string path = dir.file("keep.3ds");
  CapturedDiag quiet;
  saveAs3ds(makeRoot({texturedQuad(4, 4)}), path);
  const std::string before = readWholeFile(path);
  // Replaces the texture left by the first save with a FIFO, so the second save's texture step
  // cannot write a regular file.
  std::filesystem::remove(path + ".jpg");
  ASSERT_EQ(::mkfifo((path + ".jpg").c_str(), 0600), 0);
  EXPECT_EQ(thrown([&] { saveAs3ds(makeRoot({texturedQuad(8, 8)}), path); }),
            "write error: " + path + ".jpg: not a regular file, not replaced");
  EXPECT_EQ(readWholeFile(path), before);
  // The two entries are the old model and the FIFO.
  EXPECT_EQ(dir.entryCount(), 2u) << "no temporary left";
}

// The reproduction of the report: a model path that is a FIFO and an old
// texture beside it; the texture must stay, and so must it when no old
// texture exists (no stray JPEG).
TEST(Export3ds, AModelThatCannotBeSavedLeavesTheTextureAlone) {
  // Runs with and without an older texture: with one, the directory holds the FIFO and the old
  // JPEG; without, only the FIFO.
  for (const bool oldTexture : {true, false}) {
    TempDir dir;
    const std::string path = dir.file("p.3ds");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    if (oldTexture) writeWholeFile(path + ".jpg", "OLD\n");
    CapturedDiag quiet;
    EXPECT_EQ(thrown([&] { saveAs3ds(makeRoot({texturedQuad(4, 4)}), path); }),
              "write error: " + path + ": not a regular file, not replaced");
    if (oldTexture) {
      EXPECT_EQ(readWholeFile(path + ".jpg"), "OLD\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(path + ".jpg"));
    }
    EXPECT_EQ(dir.entryCount(), oldTexture ? 2u : 1u);
  }
}

TEST(Export3ds, ThroughALinkTheTextureLandsBesideTheRealFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("models"));
  std::filesystem::create_directory(dir.file("links"));
  writeWholeFile(dir.file("models/real.3ds"), "old");
  // The link target is an absolute path; the texture must land next to models/real.3ds, and the
  // material must name it after the target.
  std::filesystem::create_symlink(dir.file("models/real.3ds"), dir.file("links/scan.3ds"));
  CapturedDiag quiet;
  saveAs3ds(makeRoot({texturedQuad(4, 4)}), dir.file("links/scan.3ds"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("links/scan.3ds")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("models/real.3ds.jpg")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("links/scan.3ds.jpg")));
  std::unique_ptr<Lib3dsFile, Lib3dsFileDeleter> file(lib3ds_file_load(dir.file("models/real.3ds").c_str()));
  ASSERT_TRUE(file);
  EXPECT_STREQ(file->materials->texture1_map.name, "real.3ds.jpg") << "the material names the file beside it";
}

// A long file name still saves: the texture gets a name lib3ds can hold,
// the material names it, and the model loads back.
TEST(Export3ds, LongFileNamesGetATextureNameThatFits) {
  TempDir dir;
  // UTF-8 é, two bytes per character, used to check that shortening never splits a character.
  const std::string accents = "\xC3\xA9";  // two bytes a character
  struct Case {
    std::string stem;
  } cases[] = {{std::string(55, 'n')}, {std::string(59, 'n')}, {std::string(60, 'n')}, {std::string(200, 'n')},
               {std::string(45, 'n') + accents + accents + accents + accents + accents + accents}};
  std::set<std::string> names;
  for (const Case& c : cases) {
    const std::string path = dir.file(c.stem + ".3ds");
    CapturedDiag quiet;
    // The save must not throw for any of these lengths.
    ASSERT_EQ(thrown([&] { saveAs3ds(makeRoot({texturedQuad(4, 4)}), path); }), "<nothing thrown>") << c.stem;
    std::unique_ptr<Lib3dsFile, Lib3dsFileDeleter> file(lib3ds_file_load(path.c_str()));
    ASSERT_TRUE(file) << c.stem;
    const std::string reference = file->materials->texture1_map.name;
    EXPECT_EQ(reference, textureName3ds(path)) << c.stem;
    EXPECT_LE(reference.size(), 63u) << c.stem;
    EXPECT_TRUE(reference.ends_with(".jpg")) << reference;
    EXPECT_TRUE(std::filesystem::exists(dir.file(reference))) << reference;
    names.insert(reference);
    pnt loaded;
    // The loader's stderr output is captured only to keep the test log quiet.
    testing::internal::CaptureStderr();
    loadModel(loaded, path.c_str());
    testing::internal::GetCapturedStderr();
    // The quad reads back as its two triangles.
    EXPECT_EQ(loaded.child("meshes").item(0).child("verti").rCa().ny, 2) << c.stem;
  }
  // The shortened names must stay distinct; the 60- and 200-byte stems would otherwise share a
  // prefix.
  EXPECT_EQ(names.size(), std::size(cases)) << "each file its own texture";
  EXPECT_EQ(textureName3ds(dir.file("short.3ds")), "short.3ds.jpg");
  const std::string cut = textureName3ds(std::string(45, 'n') + accents + accents + accents + accents + accents + accents + ".3ds");
  EXPECT_EQ(cut.substr(0, 45), std::string(45, 'n'));
  // After the 45 kept bytes and 13 further bytes, the remaining byte count must be even, so no
  // two-byte é is cut in half.
  EXPECT_EQ((cut.size() - 45 - 13) % 2, 0u) << "whole characters only: " << cut;
}

TEST(Export3ds, TextureNames) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"out.3ds", "out.3ds.jpg"}, {"d:/x/a.3ds", "a.3ds.jpg"}, {"d:\\x\\a.3ds", "a.3ds.jpg"}, {"/tmp/dir/", ".jpg"}};
  for (const auto& c : cases) EXPECT_EQ(textureNameFor(c.path), c.name) << c.path;
}

TEST(Jpeg, RgbaTextureOfFourChannelsKeepsItsColours) {
  // 2048 floats per row of an RGBA image: 512 pixels.
  pnt mesh = texturedQuad(512, 512);
  const cArray& tex = mesh.child("texture").rCa();
  // Quality 100, with width taken as nx / 4 floats per row and the RGBA flag set.
  const Image img = decodeJpeg(encodeJpeg(100, tex.nx / 4, tex.ny, true, tex.as<float>()));
  ASSERT_EQ(img.width, 512);
  ASSERT_EQ(img.height, 512);
  const auto pixel = [&](int x, int y) { return &img.rgb[3 * (static_cast<std::size_t>(y) * 512 + x)]; };
  EXPECT_NEAR(pixel(100, 300)[0], 255, 4);
  EXPECT_NEAR(pixel(100, 300)[2], 0, 4);
  EXPECT_NEAR(pixel(400, 10)[0], 0, 4);
  EXPECT_NEAR(pixel(400, 10)[2], 255, 4);
}

TEST(Jpeg, GreyAndOutOfRangeSamples) {
  // One grey row: 1.0, 0.5, 0.0, 2.0 (clamped, not wrapped), -1, NaN.
  const float grey[] = {1.0f, 0.5f, 0.0f, 2.0f, -1.0f, NAN, 1.0f, 1.0f};
  const Image img = decodeJpeg(encodeJpeg(100, 8, 1, false, grey));
  ASSERT_EQ(img.width, 8);
  // 0.5 maps to 127, and 2.0 clamps to 255; -1 and NaN both give 0. The tolerance of 8 absorbs
  // JPEG loss.
  const int expected[] = {255, 127, 0, 255, 0, 0, 255, 255};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(img.rgb[3 * i], expected[i], 8) << i;
    EXPECT_EQ(img.rgb[3 * i], img.rgb[3 * i + 1]) << i;  // grey: three equal bytes
  }
  // Zero or negative dimensions are refused with a message naming them, before anything is
  // encoded.
  EXPECT_EQ(thrown([&] { encodeJpeg(100, 0, 4, false, grey); }), "texture of 0 x 4 pixels cannot be written as JPEG");
  EXPECT_EQ(thrown([&] { encodeJpeg(100, 4, -1, false, grey); }), "texture of 4 x -1 pixels cannot be written as JPEG");
  EXPECT_EQ(thrown([&] { writeJpeg("/nonexistent/dir/t.jpg", 100, 8, 1, false, grey); }),
            "write error: /nonexistent/dir/t.jpg: No such file or directory");
}

TEST(ColourHelpers, YuvToRgbAndAngleDistance) {
  struct Case {
    float y, cr, cb;
    Rgba rgb;
  } cases[] = {
      {16, 128, 128, {0, 0, 0, 1}},
      {235, 128, 128, {1.164f * 219 / 255, 1.164f * 219 / 255, 1.164f * 219 / 255, 1}},
      {255, 128, 128, {1, 1, 1, 1}},                              // 1.09 bright: clamped, not wrapped to dark
      {0, 0, 0, {0, (-1.164f * 16 + 1.204f * 128) / 255, 0, 1}},  // red and blue below 0: clamped
      {NAN, 128, 128, {0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    const Rgba got = yuvToRgb(c.y, c.cr, c.cb);
    EXPECT_NEAR(got.r, c.rgb.r, 1e-4f) << c.y;
    EXPECT_NEAR(got.g, c.rgb.g, 1e-4f) << c.y;
    EXPECT_NEAR(got.b, c.rgb.b, 1e-4f) << c.y;
    EXPECT_EQ(got.a, 1.0f);
  }
  // 0.1 and 6.2 are about 6.1 apart directly, but only about 0.183 apart the short way round
  // through 2π.
  EXPECT_NEAR(angleDistance(0.1f, 6.2f), 0.1f + (2 * kPi - 6.2f), 1e-5f);
  // 3 and -3 are 6 apart directly, but 2π - 6 ≈ 0.283 apart the short way round.
  EXPECT_NEAR(angleDistance(3.0f, -3.0f), 2 * kPi - 6.0f, 1e-5f);
  // A huge angle must reduce as std::remainder does, not by repeated subtraction of 2π.
  EXPECT_NEAR(angleDistance(1e9f, 0.0f), std::fabs(std::remainder(1e9f, static_cast<float>(2 * kPi))),
              1e-3f);  // no endless loop
  // An infinite angle yields NaN rather than a distance.
  EXPECT_TRUE(std::isnan(angleDistance(INFINITY, 0.0f)));
}

}  // namespace

}  // namespace quorel

namespace quorel {

namespace {

// Every triangle as its three corner positions, sorted: two meshes hold the
// same surface when these agree, however their vertices are numbered.
std::vector<std::array<float, 9>> cornerTriples(const std::vector<std::pair<const float*, std::vector<int32_t>>>& parts) {
  std::vector<std::array<float, 9>> out;
  for (const auto& [vert, verti] : parts) {
    // verti holds three indices per triangle; each index must lie within the vertex array that
    // vert points to, since nothing here checks it.
    for (std::size_t t = 0; t < verti.size(); t += 3) {
      std::array<float, 9> corners{};
      for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t k = 0; k < 3; ++k) corners[3 * c + k] = vert[3 * static_cast<std::size_t>(verti[t + c]) + k];
      out.push_back(corners);
    }
  }
  // Lexicographic sort makes the result independent of triangle and vertex order; duplicate
  // triangles are kept, so counts must match too.
  std::sort(out.begin(), out.end());
  return out;
}

// A mesh past lib3ds's 65535 items is split into .3ds meshes sharing the
// material; read back (by our reader and by another library's) it is the
// whole surface. Two cases: 100k triangles over shared vertices (the face
// count binds) and over vertices of their own (the vertex count binds).
TEST(Export3ds, LargeMeshesAreSplitAndReadBackWhole) {
  // A 250 x 200 grid gives 250 * 200 * 2 = 100000 triangles over 251 * 201 = 50451 vertices.
  pnt shared = gridMesh(250, 200, 0.3f);  // 100000 triangles, 50451 vertices
  std::vector<float> own;
  std::vector<int32_t> ownTriangles;
  const float* grid = shared.child("vert").rCa().as<float>();
  // Copies each triangle corner into its own vertex: 300000 vertices, with indices 0, 1, 2 and so
  // on.
  for (const int32_t index : intsOf(shared, "verti")) {
    own.insert(own.end(), grid + 3 * index, grid + 3 * index + 3);
    ownTriangles.push_back(static_cast<int32_t>(ownTriangles.size()));
  }
  // With shared vertices, the 100000 faces exceed 65535; with vertices of their own, the 300000
  // vertices do.
  for (const pnt& mesh : {shared, makeMesh(own, ownTriangles)}) {
    TempDir dir;
    const std::string path = dir.file("big.3ds");
    {
      CapturedDiag quiet;
      saveAs3ds(makeRoot({mesh}), path);
    }
    const auto expected = cornerTriples({{mesh.child("vert").rCa().as<float>(), intsOf(mesh, "verti")}});

    pnt back = pnt::make(tNameSpace);
    Loader3ds(path).load(back);
    std::vector<std::pair<const float*, std::vector<int32_t>>> parts;
    for (const pnt& chunk : back.child("meshes").rNsa()) {
      EXPECT_LE(chunk.child("vert").rCa().ny, 65535);
      EXPECT_LE(chunk.child("verti").rCa().ny, 65535);
      parts.emplace_back(chunk.child("vert").rCa().as<float>(), intsOf(chunk, "verti"));
    }
    // Both inputs exceed the limit, so the reader must see at least two meshes.
    EXPECT_GE(parts.size(), 2u);
    EXPECT_EQ(cornerTriples(parts), expected) << "our reader";

    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    std::vector<std::vector<float>> positions;
    std::vector<std::pair<const float*, std::vector<int32_t>>> libraryParts;
    for (unsigned k = 0; k < scene->mNumMeshes; ++k) {
      const aiMesh& m = *scene->mMeshes[k];
      std::vector<float>& p = positions.emplace_back();
      for (unsigned j = 0; j < m.mNumVertices; ++j) p.insert(p.end(), {m.mVertices[j].x, m.mVertices[j].y, m.mVertices[j].z});
      std::vector<int32_t> faces;
      for (unsigned f = 0; f < m.mNumFaces; ++f)
        for (unsigned c = 0; c < 3; ++c) faces.push_back(static_cast<int32_t>(m.mFaces[f].mIndices[c]));
      // The pointer is filled in only after the loop, because positions may reallocate while it
      // grows and would leave earlier pointers dangling.
      libraryParts.emplace_back(nullptr, std::move(faces));
    }
    for (std::size_t k = 0; k < libraryParts.size(); ++k) libraryParts[k].first = positions[k].data();
    EXPECT_EQ(cornerTriples(libraryParts), expected) << "the Open Asset Import Library's reader";
  }
}

}  // namespace

}  // namespace quorel
