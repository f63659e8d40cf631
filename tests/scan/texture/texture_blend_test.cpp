// Blending the mesh's colour from several frames into an atlas: the
// atlas's cells, the seam between two frames that see a painted box from
// different sides, and a frame that must not paint what another part of
// the object hides from it. Frames are rendered by the synthetic camera;
// each texel is judged against the true object.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "detect/detection.h"
#include "mesh/colour_conversion.h"
#include "scan/store_streams.h"
#include "scan/texture/mesh_texturing.h"
#include "scan/texture/texture_atlas.h"
#include "scan/texture/texture_blend.h"
#include "tools/synth/frame_samples.h"
#include "tools/synth/synth_render.h"
#include "texture_meshes.h"

namespace quorel {

namespace {

using V3 = Imath::V3d;

TEST(TextureAtlas, EveryTriangleOwnsACellInsideTheImageAndItsCornersLieInIt) {
  struct Case {
    int32_t triangles, width, height;
  };
  for (const Case& c : {Case{1, 64, 384}, Case{7, 10, 10}, Case{100, 10, 10}, Case{5000, 640, 3840},
                        Case{24576, 64, 384}, Case{3, 1, 3}}) {
    const std::optional<TextureAtlas> atlas = atlasFor(c.triangles, c.width, c.height);
    ASSERT_TRUE(atlas.has_value()) << c.triangles;
    EXPECT_GE(atlas->cell, 1);
    std::set<std::pair<int32_t, int32_t>> cells;
    for (int32_t t = 0; t < c.triangles; ++t) {
      const Imath::V2i o = atlas->cellOrigin(t);
      ASSERT_TRUE(o.x >= 0 && o.y >= 0 && o.x + atlas->cell <= c.width && o.y + atlas->cell <= c.height)
          << c.triangles << " triangle " << t;
      EXPECT_TRUE(cells.insert({o.x, o.y}).second);
      for (const Imath::V2d& p : atlas->corners(t)) {
        // Read where the window reads it and half a row lower, as the files do.
        EXPECT_TRUE(p.x >= o.x && p.x < o.x + atlas->cell && p.y >= o.y && p.y + 0.5 <= o.y + atlas->cell)
            << c.triangles << " triangle " << t;
      }
    }
    // Larger cells would not hold them all.
    const int32_t wider = atlas->cell + 1;
    if (atlas->cell < kMostCell) {
      EXPECT_LT(static_cast<int64_t>(c.width / wider) * (c.height / wider), c.triangles);
    }
  }
  EXPECT_FALSE(atlasFor(101, 10, 10).has_value());
}

TEST(TextureAtlas, EveryTexelOfACellStandsForAPointOfItsTriangle) {
  for (const int32_t cell : {1, 2, 3, 8, 13}) {
    const TextureAtlas atlas{cell * 4, cell * 4, cell, 4};
    const std::array<Imath::V2d, 3> c = atlas.corners(5);
    const Imath::V2i o = atlas.cellOrigin(5);
    for (int32_t j = 0; j < cell; ++j)
      for (int32_t i = 0; i < cell; ++i) {
        const Imath::V2d w = atlas.weightsAt(i, j);
        ASSERT_TRUE(w.x >= 0 && w.y >= 0 && w.x + w.y <= 1 + 1e-12) << cell << ": " << i << ", " << j;
        // Inside the triangle the texel's centre is the point itself.
        const Imath::V2d centre(o.x + i + 0.5, o.y + j + 0.5);
        const Imath::V2d at = c[0] * (1 - w.x - w.y) + c[1] * w.x + c[2] * w.y;
        if (cell > 2 && i + j <= cell - 3) {
          EXPECT_NEAR(at.x, centre.x, 1e-9);
          EXPECT_NEAR(at.y, centre.y, 1e-9);
        }
      }
  }
}

// A grey frame dark left of column 8 and light from it on: sharpened, a
// reading half a pixel or more off the step comes nearer to its side's grey
// than the bilinear reading does, and no reading leaves the two greys'
// range; a flat frame reads its own grey.
TEST(SharpenedColour, TakesBackThePixelsBlurWithoutOvershoot) {
  constexpr int32_t w = 16, h = 4;
  constexpr uint16_t kDark = 32768 + 20, kLight = 32768 + 230;
  std::vector<uint16_t> step(w * h), flat(w * h, kLight);
  for (int32_t i = 0; i < w * h; ++i) step[static_cast<std::size_t>(i)] = i % w < 8 ? kDark : kLight;
  const float dark = greyTexel(kDark), light = greyTexel(kLight);
  for (const double x : {5.0, 6.3, 6.6, 7.0, 7.4, 7.5, 7.6, 8.0, 8.4, 9.0, 10.0}) {
    const Imath::V2d at(x, 1.5);
    const float blurred = frameColour(step, w, h, false, at)[0], sharp = sharpenedColour(step, w, h, false, at)[0];
    EXPECT_GE(sharp, dark - 1e-6f) << x;
    EXPECT_LE(sharp, light + 1e-6f) << x;
    if (x <= 7.0) {
      EXPECT_LE(sharp - dark, blurred - dark + 1e-6f) << x;
    }
    if (x >= 8.0) {
      EXPECT_LE(light - sharp, light - blurred + 1e-6f) << x;
    }
  }
  // Half a pixel off the step, where the bilinear reading is a quarter of the way across, the
  // sharpened one is nearer the side it lies on.
  EXPECT_LT(sharpenedColour(step, w, h, false, {7.25, 1.5})[0] - dark, frameColour(step, w, h, false, {7.25, 1.5})[0] - dark);
  EXPECT_FLOAT_EQ(sharpenedColour(flat, w, h, false, {3.3, 2.2})[0], light);
}

constexpr int32_t kW = 320, kH = 240;
constexpr uint16_t kPaperYuyv = (128 << 8) | 220;  // no colour (U = V = 128), luma 220

// The blend of `cameras`' frames of `shape` onto `mesh`, and what it needs to
// judge the texels against the truth.
class BlendedScene {
 public:
  // A frame of `spoiled` (none by default) shows plain white paper all over instead.
  BlendedScene(const synth::ObjectShape& shape, std::vector<synth::SynthCamera> cameras, const TestMesh& mesh,
               std::size_t spoiled = SIZE_MAX)
      : shape_(shape), cameras_(std::move(cameras)), mesh_(mesh) {
    std::vector<BlendView> views;
    synth::RenderSettings render;
    render.supersample = 2;
    for (std::size_t k = 0; k < cameras_.size(); ++k) {
      samples_.push_back(synth::frameSamples(synth::renderFrame(cameras_[k], shape, render, k), synth::SampleFormat::Yuyv));
      if (k == spoiled) std::fill_n(samples_.back().as<uint16_t>(), kW * kH, kPaperYuyv);
      const CameraPose pose = cameras_[k].detectionPose();
      views.push_back({textureCamera(kW, kH, pose, cube_), LensModel::ofPose(pose, kW),
                       std::span<const uint16_t>(samples_.back().as<uint16_t>(), static_cast<std::size_t>(kW * kH))});
    }
    atlas_ = *atlasFor(static_cast<int32_t>(mesh_.triangles.size() / 3), kW, 8 * kH);
    blend_ = std::make_unique<TextureBlend>(mesh_.vertices, mesh_.triangles, mesh_.normals, std::move(views), kW, kH,
                                            true, atlas_, 2 * cube_.sizeX / 256);
    while (blend_->step()) {
    }
  }

  static V3 corner() { return V3(2.25, -0.25, 0); }  // the default cube's, on the page

  // For every texel of every triangle: its point on the page and its colour.
  template <typename Visit>
  void forTexels(Visit visit) const {
    const float* image = blend_->image().as<float>();
    for (int32_t t = 0; t < static_cast<int32_t>(mesh_.triangles.size() / 3); ++t) {
      const Imath::V2i o = atlas_.cellOrigin(t);
      std::array<V3, 3> p;
      for (int c = 0; c < 3; ++c) {
        const float* v = mesh_.vertices.data() + 3 * mesh_.triangles[static_cast<std::size_t>(3 * t + c)];
        p[static_cast<std::size_t>(c)] = corner() + V3(v[0], v[1], v[2]);
      }
      for (int32_t j = 0; j < atlas_.cell; ++j)
        for (int32_t i = 0; i < atlas_.cell; ++i) {
          const Imath::V2d w = atlas_.weightsAt(i, j);
          const float* c = image + 4 * ((static_cast<std::size_t>(o.y + j)) * kW + static_cast<std::size_t>(o.x + i));
          visit(p[0] * (1 - w.x - w.y) + p[1] * w.x + p[2] * w.y, V3(c[0], c[1], c[2]));
        }
    }
  }

  // How squarely camera k sees the page point `p` of a face of outward
  // normal `normal`: the cosine, 0 where the object hides it or it lies
  // beyond the frame.
  double facing(std::size_t k, const V3& p, const V3& normal) const {
    const synth::SynthCamera& camera = cameras_[k];
    if (!inFrame(k, p)) return 0;
    const V3 ray = p - camera.position();
    const auto hit = synth::intersectObject(shape_, camera.position(), ray.normalized());
    if (!hit || hit->t < ray.length() - 1e-3) return 0;
    return std::max(0.0, -normal.dot(ray.normalized()));
  }

  // Page point p lies in frame k, a pixel from its edges.
  bool inFrame(std::size_t k, const V3& p) const {
    const std::optional<Imath::V2d> pixel = cameras_[k].project(p);
    return pixel && pixel->x >= 1 && pixel->y >= 1 && pixel->x <= kW - 1 && pixel->y <= kH - 1;
  }

  // The colour frame k shows at page point p.
  V3 seenBy(std::size_t k, const V3& p) const {
    const std::optional<Imath::V2d> pixel = cameras_[k].project(p);
    const std::array<float, 4> c =
        frameColour(std::span<const uint16_t>(samples_[k].as<uint16_t>(), static_cast<std::size_t>(kW * kH)), kW, kH,
                    true, *pixel);
    return {c[0], c[1], c[2]};
  }

 private:
  synth::ObjectShape shape_;
  std::vector<synth::SynthCamera> cameras_;
  const TestMesh& mesh_;
  CubePlacement cube_;
  std::vector<cArray> samples_;
  TextureAtlas atlas_;
  std::unique_ptr<TextureBlend> blend_;
};

// The texture colour of paint lit by `light` (share of full light), as the
// camera's levels and the YUYV decoding give it.
V3 seenPaint(const V3& paint, double light) {
  const synth::YuvLevels l = synth::cameraLevels(paint * (255 * light), synth::RenderSettings{});
  const Rgba c = yuvToRgb(static_cast<float>(l.y), static_cast<float>(l.cr), static_cast<float>(l.cb));
  return {c.r, c.g, c.b};
}

const V3 kRed(0.80, 0.15, 0.15), kGreen(0.15, 0.70, 0.20);

synth::ObjectShape boxesPainted(std::vector<std::pair<V3, V3>> boxes, synth::PaintKind kind, double period) {
  synth::ObjectShape shape;
  shape.kind = synth::ObjectKind::Parts;
  for (const auto& [lo, hi] : boxes) shape.parts.push_back({synth::SolidKind::Box, lo, hi});
  shape.paint = {kind, kRed, kGreen, period, 0.0};
  return shape;
}

// Two frames see a box painted in red and green bands from sides 70
// degrees apart: where the colour passes from one frame to the other no
// texel shows a colour outside the two paints' (the page's white or black,
// a grey), on every face some frame sees squarely.
TEST(TextureBlend, TheSeamBetweenTwoFramesShowsNoThirdColour) {
  const V3 lo(4.3, 2.2, 0), hi(6.7, 3.8, 2.0);
  const synth::ObjectShape shape = boxesPainted({{lo, hi}}, synth::PaintKind::Bands, 0.5);
  TestMesh mesh;
  mesh.addBox(lo, hi, BlendedScene::corner(), 0.1);
  const BlendedScene scene(shape, {orbitCamera(-35, kW, kH, 0.5, 35, 14), orbitCamera(35, kW, kH, 0.5, 35, 14)}, mesh);
  V3 least(1.0), most(0.0);
  for (const V3& paint : {kRed, kGreen})
    for (const double light : {0.25, 1.0}) {
      const V3 c = seenPaint(paint, light);
      for (int a = 0; a < 3; ++a) least[a] = std::min(least[a], c[a]), most[a] = std::max(most[a], c[a]);
    }
  constexpr double kSlack = 0.05;  // the camera's rounding and the frames' sampling
  constexpr double kSquarely = 0.5;
  constexpr double kFromEdge = 0.15;  // cells: away from the silhouettes' mixed pixels
  int judged = 0, both = 0;
  scene.forTexels([&](const V3& p, const V3& colour) {
    V3 normal(0.0);
    int edges = 0;
    for (int a = 0; a < 3; ++a) {
      if (std::fabs(p[a] - hi[a]) < 1e-6) normal[a] = 1;
      if (std::fabs(p[a] - lo[a]) < 1e-6) normal[a] = -1;
      edges += std::fabs(p[a] - lo[a]) < kFromEdge || std::fabs(p[a] - hi[a]) < kFromEdge;
    }
    if (edges > 1) return;
    const double f0 = scene.facing(0, p, normal), f1 = scene.facing(1, p, normal);
    if (std::max(f0, f1) < kSquarely) return;
    ++judged;
    both += f0 > 0.3 && f1 > 0.3;
    for (int a = 0; a < 3; ++a)
      ASSERT_TRUE(colour[a] >= least[a] - kSlack && colour[a] <= most[a] + kSlack)
          << "at " << p << ": " << colour << " outside " << least << " .. " << most;
  });
  EXPECT_GT(judged, 1000);
  EXPECT_GT(both, 100);  // the seam is there: a face both frames see
}

// Four frames see a box's top from round it, each as squarely as the
// others; one of them shows plain paper where the box is (as a frame that
// sees the page past the object's rim does). The top keeps the paint the
// other three show: no texel takes the odd frame's share of white.
TEST(TextureBlend, AFrameWhoseColourDisagreesWithTheOthersDoesNotPaintThePoint) {
  const V3 lo(4.3, 2.2, 0), hi(6.7, 3.8, 1.1);  // the top off the print's borders in height
  const synth::ObjectShape shape = boxesPainted({{lo, hi}}, synth::PaintKind::Checker, 0.6);
  TestMesh mesh;
  mesh.addBox(lo, hi, BlendedScene::corner(), 0.1);
  std::vector<synth::SynthCamera> cameras;
  for (const double azimuth : {20.0, 110.0, 200.0, 290.0}) cameras.push_back(orbitCamera(azimuth, kW, kH, 0.5, 55, 14));
  const BlendedScene scene(shape, cameras, mesh, 2);
  const auto toPaint = [](const V3& colour, const V3& paint) {
    const V3 dim = seenPaint(paint, 0.25), full = seenPaint(paint, 1.0);
    const double along = std::clamp((colour - dim).dot(full - dim) / (full - dim).length2(), 0.0, 1.0);
    return (colour - (dim + (full - dim) * along)).length();
  };
  constexpr double kFromBorder = 0.08;  // cells: off the print's borders, which the frames blur
  constexpr double kFromEdge = 0.15;    // cells: off the box's rims
  constexpr double kShading = 0.1;      // the rendered paint's shading beyond its dim .. full line, and noise
  int judged = 0;
  scene.forTexels([&](const V3& p, const V3& colour) {
    if (std::fabs(p.z - hi.z) > 1e-6 || p.x < lo.x + kFromEdge || p.x > hi.x - kFromEdge || p.y < lo.y + kFromEdge ||
        p.y > hi.y - kFromEdge)
      return;
    const V3 truth = synth::paintAt(shape.paint, p, V3(0.0));
    for (const V3& step : {V3(kFromBorder, 0, 0), V3(-kFromBorder, 0, 0), V3(0, kFromBorder, 0), V3(0, -kFromBorder, 0)})
      if (synth::paintAt(shape.paint, p + step, V3(0.0)) != truth) return;
    ++judged;
    EXPECT_LT(toPaint(colour, truth), kShading) << "at " << p << ": " << colour;
  });
  EXPECT_GT(judged, 1000);
}

// A tall red box stands in front of a low green one for the second frame;
// the first sees the low box's top whole. Where the tall box hides that top
// from the second frame, the top keeps the green the first frame shows.
TEST(TextureBlend, AFrameDoesNotPaintWhatTheObjectHidesFromIt) {
  // Checker cells of 2: the tall box in an even cell (red), the low one in an odd one (green).
  const V3 tallLo(2.2, 2.2, 0), tallHi(3.8, 3.8, 1.9), lowLo(4.2, 2.2, 0), lowHi(5.8, 3.8, 1.0);
  const synth::ObjectShape shape = boxesPainted({{tallLo, tallHi}, {lowLo, lowHi}}, synth::PaintKind::Checker, 2.0);
  TestMesh mesh;
  mesh.addBox(tallLo, tallHi, BlendedScene::corner(), 0.1);
  mesh.addBox(lowLo, lowHi, BlendedScene::corner(), 0.1);
  const BlendedScene scene(shape, {orbitCamera(0, kW, kH, 0.5, 30, 14), orbitCamera(180, kW, kH, 0.5, 30, 14)}, mesh);
  const V3 up(0, 0, 1);
  int hidden = 0;
  scene.forTexels([&](const V3& p, const V3& colour) {
    const bool onLowTop = std::fabs(p.z - lowHi.z) < 1e-6 && p.x > lowLo.x + 0.1 && p.x < lowHi.x - 0.1 &&
                          p.y > lowLo.y + 0.1 && p.y < lowHi.y - 0.1;
    if (!onLowTop || scene.facing(1, p, up) > 0 || !scene.inFrame(1, p)) return;
    const V3 right = scene.seenBy(0, p), wrong = scene.seenBy(1, p);
    if ((right - wrong).length() < 0.3) return;  // the tall box's rim, mixed with what lies beyond it
    ++hidden;
    EXPECT_LT((colour - right).length(), 0.25 * (right - wrong).length()) << "at " << p << ": " << colour;
  });
  EXPECT_GT(hidden, 200);
}

}  // namespace

}  // namespace quorel

namespace quorel {

namespace {

// Frames too small to give every triangle a texel fall back to the stacked
// frames, one frame per triangle; larger ones give each triangle its cell.
TEST(MeshTexturing, TheAtlasWhenItHoldsEveryTriangleElseTheStackedFrames) {
  TestMesh box;
  box.addBox(V3(4.3, 2.2, 0), V3(6.7, 3.8, 2.0), BlendedScene::corner(), 0.5);
  const auto triangles = static_cast<int32_t>(box.triangles.size() / 3);
  struct Case {
    int32_t width, height;
    bool atlas;
  };
  for (const Case& c : {Case{4, 2, false}, Case{32, 24, true}}) {
    ASSERT_EQ(c.atlas, c.width * 8 * c.height >= triangles);
    std::vector<StoredFrame> frames;
    AngleBins bins;
    for (int k = 0; k < 4; ++k) {
      frames.push_back(storedFrameOf(frameWith(c.width, c.height, detectionOf(orbitCamera(90.0 * k, c.width, c.height)),
                                               static_cast<uint16_t>(32768 + 40 * k))));
      bins.add(64 * k, k);
    }
    std::minstd_rand random(1);
    const std::vector<int32_t> chosen = chooseTextureFrames(bins, 0, random);
    const CubePlacement cube;
    std::vector<TextureCamera> cameras;
    for (const int32_t f : chosen)
      cameras.push_back(textureCamera(c.width, c.height, frames[static_cast<std::size_t>(f)].pose, cube));
    TriangleMesh mesh = meshToTexture(box.vertices, box.normals, box.triangles);
    MeshTexturing texturing(mesh, frames, bins, chosen, cameras, StreamShape{c.width, c.height, false}, cube,
                            cube.sizeX / 256);
    int pieces = 1;
    while (texturing.step()) ++pieces;
    EXPECT_EQ(pieces, MeshTexturing::kPieces);
    texturing.apply(mesh);

    const pnt tree = meshMapOf(mesh);
    const cArray& texture = tree.child("texture").rCa();
    EXPECT_EQ(texture.nx, c.width);
    EXPECT_EQ(texture.ny, 8 * c.height);
    EXPECT_EQ(tree.child("vert").rCa().ny, 3 * triangles);
    EXPECT_FALSE(tree.has("norm"));
    const float* textc = tree.child("textc").rCa().as<float>();
    const std::optional<TextureAtlas> atlas = atlasFor(triangles, c.width, 8 * c.height);
    ASSERT_EQ(atlas.has_value(), c.atlas);
    for (int32_t t = 0; t < triangles; ++t)
      for (int corner = 0; corner < 3; ++corner) {
        const float* at = textc + 9 * t + 3 * corner;
        if (c.atlas) {
          const Imath::V2i o = atlas->cellOrigin(t);
          ASSERT_TRUE(at[0] >= o.x && at[0] < o.x + atlas->cell && at[1] >= o.y && at[1] < o.y + atlas->cell) << t;
        } else {
          // A frame's block holds that frame: every texel of block k is frame chosen[k]'s grey.
          const auto k = static_cast<std::size_t>(std::floor(at[1] / c.height));
          ASSERT_LT(k, chosen.size());
          EXPECT_NEAR(texture.as<float>()[k * static_cast<std::size_t>(c.width * c.height)],
                      40 * chosen[k] / 255.0, 1e-4);
        }
      }
  }
}

}  // namespace

}  // namespace quorel

namespace quorel {

namespace {

// The texture must not depend on which way a surface's triangles are
// wound: another surface method may make them face outward. Two boxes
// seen from two sides, where parts of the low box's sides no frame sees,
// give the same texels with the normals flipped.
TEST(TextureBlend, TheSameColoursWhicheverWayTheNormalsPoint) {
  const std::vector<std::pair<V3, V3>> boxes = {{V3(2.2, 2.2, 0), V3(3.8, 3.8, 1.9)}, {V3(4.2, 2.2, 0), V3(5.8, 3.8, 1.0)}};
  const synth::ObjectShape shape = boxesPainted(boxes, synth::PaintKind::Checker, 0.5);
  TestMesh inward;
  for (const auto& [lo, hi] : boxes) inward.addBox(lo, hi, BlendedScene::corner(), 0.2);
  TestMesh outward = inward;
  for (float& n : outward.normals) n = -n;
  const std::vector<synth::SynthCamera> cameras = {orbitCamera(0, kW, kH, 0.5, 30, 14), orbitCamera(180, kW, kH, 0.5, 30, 14)};
  std::vector<V3> colours;
  BlendedScene(shape, cameras, inward).forTexels([&](const V3&, const V3& colour) { colours.push_back(colour); });
  std::size_t i = 0, differ = 0;
  BlendedScene(shape, cameras, outward).forTexels([&](const V3&, const V3& colour) {
    differ += (colour - colours.at(i++)).length() > 1e-6;
  });
  EXPECT_EQ(i, colours.size());
  EXPECT_EQ(differ, 0u);
}

}  // namespace

}  // namespace quorel
