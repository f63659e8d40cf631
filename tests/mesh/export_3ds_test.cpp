#include "mesh/io/export_3ds.h"

#include <gtest/gtest.h>
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <cstdio>
#include <set>

#include "mesh/colour_conversion.h"
#include "mesh/io/jpeg_texture.h"
#include "mesh/io/loader_3ds.h"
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
  pnt mesh = makeMesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3});
  mesh.addArray("textc", floatArray({0, 0, 0, static_cast<float>(w), 0, 0, static_cast<float>(w),
                                     static_cast<float>(h) - 0.5f, 0, 0, 0.5f, 0}));
  std::vector<float> tex(static_cast<std::size_t>(4 * w * h));
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      float* p = &tex[4 * (static_cast<std::size_t>(r) * w + c)];
      const bool left = (c < w / 2) != blueLeft;
      p[0] = left ? 1.0f : 0.0f;
      p[2] = left ? 0.0f : 1.0f;
      p[3] = 1.0f;
    }
  }
  mesh.addArray("texture", floatArray(tex, 4 * w));
  mesh.addInt("RGBA", 1);
  return mesh;
}

struct Lib3dsFileDeleter {
  void operator()(Lib3dsFile* f) const { lib3ds_file_free(f); }
};

TEST(Export3ds, SavedFileReadsBackAndOpensInLib3ds) {
  TempDir dir;
  const std::string path = dir.file("scan.3ds");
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
    EXPECT_EQ(floatsOf(mesh, "ftm"), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  }

  std::unique_ptr<Lib3dsFile, Lib3dsFileDeleter> file(lib3ds_file_load(path.c_str()));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->frames, 360);
  ASSERT_NE(file->materials, nullptr);
  EXPECT_STREQ(file->materials->name, "c_tex");
  EXPECT_STREQ(file->materials->texture1_map.name, "scan.3ds.jpg");
  const Lib3dsMesh* mesh = file->meshes;
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->texels, 4u);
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
  EXPECT_LT(jpeg.rgb[3 * (8 + 1)], 64);       // red of pixel (1, 1)
  EXPECT_GT(jpeg.rgb[3 * (8 + 1) + 2], 192);  // blue of pixel (1, 1)
}

TEST(Export3ds, BackslashInTheFileNameKeepsTheTextureReference) {
  TempDir dir;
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

TEST(Export3ds, RefusesWhatTheFormatCannotHoldBeforeWritingAnything) {
  TempDir dir;
  std::vector<float> many(3 * 65536, 0.0f);
  struct Case {
    const char* what;
    pnt root;
    std::string path;
    std::string message;
  } cases[] = {
      {"65536 vertices", makeRoot({makeMesh(many, {0, 1, 2})}), dir.file("big.3ds"),
       ".3ds meshes hold at most 65535 vertices and faces"},
      {"texture name too long", makeRoot({texturedQuad(4, 4)}), dir.file(std::string(60, 'n') + ".3ds"),
       "name '" + std::string(60, 'n') + ".3ds.jpg' is longer than 63 bytes"},
      {"index out of range", makeRoot({makeMesh({0, 0, 0}, {0, 0, 1})}), dir.file("bad.3ds"),
       "mesh 0: a triangle index is out of range (1 vertices)"},
      {"unwritable place", makeRoot({texturedQuad(4, 4)}), dir.file("no/such/dir/a.3ds"),
       "write error: " + dir.file("no/such/dir/a.3ds.jpg") + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    CapturedDiag quiet;
    EXPECT_EQ(thrown([&] { saveAs3ds(c.root, c.path); }), c.message) << c.what;
    EXPECT_FALSE(std::filesystem::exists(c.path)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(c.path + ".jpg")) << c.what;
  }
}

TEST(Export3ds, FailedSaveKeepsThePreviousFile) {
  TempDir dir;
  const std::string path = dir.file("keep.3ds");
  CapturedDiag quiet;
  saveAs3ds(makeRoot({texturedQuad(4, 4)}), path);
  const std::string before = readWholeFile(path);
  std::vector<float> many(3 * 70000, 0.0f);
  EXPECT_EQ(thrown([&] {
              saveAs3ds(makeRoot({makeMesh(many, {0, 1, 2})}), path);
            }),
            ".3ds meshes hold at most 65535 vertices and faces");
  EXPECT_EQ(readWholeFile(path), before);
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
  const int expected[] = {255, 127, 0, 255, 0, 0, 255, 255};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(img.rgb[3 * i], expected[i], 8) << i;
    EXPECT_EQ(img.rgb[3 * i], img.rgb[3 * i + 1]) << i;  // grey: three equal bytes
  }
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
  EXPECT_NEAR(angleDistance(0.1f, 6.2f), 0.1f + (2 * kPi - 6.2f), 1e-5f);
  EXPECT_NEAR(angleDistance(3.0f, -3.0f), 2 * kPi - 6.0f, 1e-5f);
  EXPECT_NEAR(angleDistance(1e9f, 0.0f), std::fabs(std::remainder(1e9f, static_cast<float>(2 * kPi))),
              1e-3f);  // no endless loop
  EXPECT_TRUE(std::isnan(angleDistance(INFINITY, 0.0f)));
}

}  // namespace

}  // namespace quorel
