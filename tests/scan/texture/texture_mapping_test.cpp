// Texturing the mesh: the frame choice around the angle bins, the texels of
// YUYV and grey frames, the stacked image, the cameras and the un-shared,
// textured mesh, checked against the synthetic camera's own projection.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "detect/detection.h"
#include "quorel/chain.h"
#include "quorel/diag.h"
#include "quorel/numbers.h"
#include "quorel/settings.h"
#include "scan/pipeline/mesh_pass.h"
#include "scan/store_streams.h"
#include "scan/texture/texture_mapping.h"
#include "support/thrown.h"
#include "texture_meshes.h"

namespace quorel {

namespace {

constexpr int32_t kW = 64, kH = 48;

AngleBins binsWith(std::initializer_list<std::pair<int32_t, int32_t>> binFrames) {
  AngleBins bins;
  for (const auto& [bin, frame] : binFrames) bins.add(bin, frame);
  return bins;
}

TEST(TextureFrames, EightChoicesWalkForwardFromEachStartAndWrap) {
  struct Case {
    const char* what;
    AngleBins bins;
    int32_t lastBin;
    std::vector<int32_t> chosen;
  };
  const Case cases[] = {
      {"one frame in bin 40, lastBin 40: eight times that frame", binsWith({{40, 3}}), 40, {3, 3, 3, 3, 3, 3, 3, 3}},
      // From bin 10 every start walks forward to 200; 202 and 234 wrap round.
      {"frames only in bin 200", binsWith({{200, 7}}), 10, {7, 7, 7, 7, 7, 7, 7, 7}},
      // Starts 0, 32 .. 224: 0 walks to 5, 32..96 to 100, 128..224 wrap to 5.
      {"bins 5 and 100", binsWith({{5, 1}, {100, 2}}), 0, {1, 2, 2, 2, 1, 1, 1, 1}},
      {"no frame", AngleBins{}, 0, {}},
  };
  for (const Case& c : cases) {
    std::minstd_rand random(1);
    EXPECT_EQ(chooseTextureFrames(c.bins, c.lastBin, random), c.chosen) << c.what;
  }
}

TEST(TextureFrames, PicksAmongTheBinsFramesAndRepeatsForTheSameSeed) {
  AngleBins bins;
  for (int32_t frame = 0; frame < 8; ++frame) bins.add(17, frame);
  std::minstd_rand first(1), second(1);
  const std::vector<int32_t> a = chooseTextureFrames(bins, 0, first);
  EXPECT_EQ(a, chooseTextureFrames(bins, 0, second));
  EXPECT_GT(std::set<int32_t>(a.begin(), a.end()).size(), 1u);  // not always the same frame of the bin
  for (const int32_t f : a) EXPECT_TRUE(f >= 0 && f < 8);
}

uint16_t sample(uint8_t low, uint8_t high) { return static_cast<uint16_t>(low | high << 8); }

TEST(TextureTexels, YuyvPairsGiveBt601ColoursAndGreyIsUnlimited) {
  // Pixel pair: Y0 U Y1 V as (low, high) bytes of two samples.
  const uint16_t black[] = {sample(16, 128), sample(16, 128)};
  const uint16_t white[] = {sample(235, 128), sample(235, 128)};
  for (std::size_t i : {0u, 1u}) {
    EXPECT_EQ(yuyvTexel(black, i), (std::array<float, 4>{0, 0, 0, 1}));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(yuyvTexel(white, i)[c], 1.164 * 219 / 255, 1e-5);
  }
  // U rides on the even sample, V on the odd one: a red pixel pair (V high)
  // whose second pixel is darker.
  const uint16_t red[] = {sample(100, 128), sample(60, 200)};
  const std::array<float, 4> bright = yuyvTexel(red, 0), dark = yuyvTexel(red, 1);
  EXPECT_NEAR(bright[0], (1.164f * 84 + 1.596f * 72) / 255, 1e-5);
  EXPECT_NEAR(bright[1], (1.164f * 84 - 0.813f * 72) / 255, 1e-5);
  EXPECT_NEAR(bright[2], 1.164f * 84 / 255, 1e-5);
  EXPECT_NEAR(dark[0], (1.164f * 44 + 1.596f * 72) / 255, 1e-5);
  EXPECT_EQ(dark[1], 0.0f);  // limited at 0

  EXPECT_FLOAT_EQ(greyTexel(32768 + 255), 1.0f);
  EXPECT_NEAR(greyTexel(32768 - 10), -0.0392157, 1e-6);
}

pnt frameOf(uint16_t value) {
  pnt frame = makeMessage(0x1005);
  cArray data(tUshort, kW, kH, 1);
  for (int64_t i = 0; i < data.count(); ++i) data.as<uint16_t>()[i] = value;
  frame.addArray("data", data);
  return frame;
}

TEST(TextureImage, StacksTheChosenFramesRowBlockAfterRowBlock) {
  const std::vector<pnt> frames{frameOf(32768 + 10), frameOf(32768 + 20), frameOf(sample(235, 128))};
  const std::vector<int32_t> chosen{1, 0, 1};
  const cArray grey = textureImage(frames, chosen, kW, kH, false);
  ASSERT_EQ(grey.nx, kW);
  ASSERT_EQ(grey.ny, 3 * kH);
  for (int k = 0; k < 3; ++k) {
    const float want = greyTexel(k == 1 ? 32768 + 10 : 32768 + 20);
    EXPECT_FLOAT_EQ(grey.as<float>()[k * kW * kH], want);
    EXPECT_FLOAT_EQ(grey.as<float>()[(k + 1) * kW * kH - 1], want);
  }
  const std::vector<int32_t> white{2};
  const cArray rgba = textureImage(frames, white, kW, kH, true);
  ASSERT_EQ(rgba.nx, 4 * kW);
  ASSERT_EQ(rgba.ny, kH);
  EXPECT_NEAR(rgba.as<float>()[4 * 5 + 1], 0.99967, 1e-4);
  EXPECT_EQ(rgba.as<float>()[4 * 5 + 3], 1.0f);
}

// A sphere of `radius` around `centre` (mesh coordinates) as latitude bands,
// its triangles wound to face inward as the Mesher's do; "norm" from the
// mesh pass's accumulation is the inward radial direction.
TriangleMesh inwardSphere(const Imath::V3d& centre, double radius, int bands = 12, int sectors = 24) {
  std::vector<float> vertices, normals;
  std::vector<int32_t> triangles;
  for (int i = 0; i <= bands; ++i)
    for (int j = 0; j < sectors; ++j) {
      const double theta = kPi * i / bands, phi = 2 * kPi * j / sectors;
      const double d[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
      for (int a = 0; a < 3; ++a) {
        vertices.push_back(static_cast<float>(centre[a] + radius * d[a]));
        normals.push_back(static_cast<float>(-d[a]));
      }
    }
  for (int i = 0; i < bands; ++i)
    for (int j = 0; j < sectors; ++j) {
      const int32_t a = i * sectors + j, b = i * sectors + (j + 1) % sectors, c = a + sectors, d = b + sectors;
      triangles.insert(triangles.end(), {a, c, b, b, c, d});  // clockwise seen from outside
    }
  return meshToTexture(vertices, normals, triangles);
}

TEST(TextureMapping, CornersLandWhereTheirCameraSeesThemAndFaceIt) {
  const CubePlacement cube;  // corner at page (2.25, -0.25, 0)
  const Imath::V3d corner(cube.offsetX - cube.sizeX / 2, cube.offsetY - cube.sizeY / 2, 0);
  std::vector<synth::SynthCamera> truth;
  std::vector<TextureCamera> cameras;
  for (int k = 0; k < kTextureFrames; ++k) {
    truth.push_back(orbitCamera(45.0 * k + 10, 640, 480));
    cameras.push_back(textureCamera(640, 480, detectionFromMap(detectionOf(truth.back())).pose, cube));
    // The camera position in mesh coordinates is where the camera stands.
    const Imath::V3d p = truth.back().position();
    EXPECT_NEAR(cameras.back().position[0], p.x - corner[0], 1e-3);
    EXPECT_NEAR(cameras.back().position[2], p.z, 1e-3);
  }
  const Imath::V3d centre(3.25, 3.25, 2);
  TriangleMesh sphere = inwardSphere(centre, 2);
  const auto triangles = static_cast<int32_t>(sphere.triangles.size());
  mapTexture(sphere, cameras, 480);

  const pnt mesh = meshMapOf(sphere);
  EXPECT_FALSE(mesh.has("norm"));
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  const cArray& textc = mesh.child("textc").rCa();
  ASSERT_EQ(vert.ny, 3 * triangles);
  ASSERT_EQ(textc.ny, 3 * triangles);
  ASSERT_EQ(verti.ny, triangles);
  int behind = 0, seen = 0;
  for (int32_t i = 0; i < 3 * triangles; ++i) {
    ASSERT_EQ(verti.as<int32_t>()[i], i);
    const float* p = vert.as<float>() + 3 * i;
    const float* t = textc.as<float>() + 3 * i;
    const int k = static_cast<int>(std::floor(t[1] / 480));
    ASSERT_TRUE(k >= 0 && k < kTextureFrames) << t[1];
    const Imath::V3d page(p[0] + corner[0], p[1] + corner[1], p[2]);
    const std::optional<Imath::V2d> pixel = truth[static_cast<std::size_t>(k)].project(page);
    ASSERT_TRUE(pixel.has_value());
    EXPECT_NEAR(t[0], pixel->x, 0.05);
    EXPECT_NEAR(t[1] - 480.0 * k, pixel->y, 0.05);
    EXPECT_TRUE(t[2] > 0 && t[2] < 1);
    if (i % 3 != 0) continue;
    // Faces in view of some camera get a camera in front of them.
    const Imath::V3d middle = (Imath::V3d(p[0], p[1], p[2]) + Imath::V3d(p[3], p[4], p[5]) +
                               Imath::V3d(p[6], p[7], p[8])) / 3.0;
    const Imath::V3d outward = middle - centre;
    const auto inFront = [&](const TextureCamera& c) {
      return (c.position - middle).dot(outward) > 0;
    };
    if (std::none_of(cameras.begin(), cameras.end(), inFront)) continue;
    ++seen;
    behind += inFront(cameras[static_cast<std::size_t>(k)]) ? 0 : 1;
  }
  EXPECT_GT(seen, triangles / 2);
  EXPECT_EQ(behind, 0);
}

TEST(TextureMapping, AMeshThatDoesNotFitIsRefusedUnchanged) {
  const std::vector<TextureCamera> cameras(1);
  TriangleMesh mesh = inwardSphere(Imath::V3d(0, 0, 0), 1, 2, 3);
  mesh.triangles[1][1] = 1000;  // beyond the vertices
  const TriangleMesh refused = mesh;
  EXPECT_EQ(thrown([&] { mapTexture(mesh, cameras, 48); }), "texture mapping: bad mesh");
  EXPECT_TRUE(meshMapOf(mesh).has("norm"));
  EXPECT_EQ(mesh, refused);
  mesh = inwardSphere(Imath::V3d(0, 0, 0), 1, 2, 3);
  mesh.normals.clear();
  EXPECT_EQ(thrown([&] { mapTexture(mesh, cameras, 48); }), "[norm] not found");
}

// The scale of the mesh never depends on the mesh settings being there.
TEST(MesherHeader, FixedKeysFirstAndEachSettingOnItsOwn) {
  const CubePlacement cube{8.0f, 8.0f, 4.0f};
  struct Case {
    MesherSettings settings;
    bool thresh, intes, line;
    int32_t iters;
  };
  const Case cases[] = {
      {{220.0f, 2200.0f, 100.0f, 1}, true, true, true, 1},
      {{std::nullopt, 2200.0f, std::nullopt, 3}, false, true, false, 3},
      {{std::nullopt, std::nullopt, std::nullopt, 1000}, false, false, false, 1000},
  };
  for (const Case& c : cases) {
    const pnt h = mesherHeader(cube, c.settings);
    EXPECT_EQ(h.child("eventType").rInt(), 0x1001);
    EXPECT_EQ(h.child("dataX").rInt(), 256);
    EXPECT_FLOAT_EQ(h.child("bp").child("fx").rFloat(), 8.0f / 256);
    EXPECT_FLOAT_EQ(h.child("bp").child("fy").rFloat(), 8.0f / 256);
    EXPECT_FLOAT_EQ(h.child("bp").child("fz").rFloat(), 4.0f / 256);
    EXPECT_FLOAT_EQ(h.child("bp").child("imageThick").rFloat(), 0.5f);
    EXPECT_EQ(h.has("mesh_thresh"), c.thresh);
    EXPECT_EQ(h.has("mesh_intes"), c.intes);
    EXPECT_EQ(h.has("mesh_line"), c.line);
    EXPECT_EQ(h.child("mesh_iters").rInt(), c.iters);
  }
}

}  // namespace

}  // namespace quorel
