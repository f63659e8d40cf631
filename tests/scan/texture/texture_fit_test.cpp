// The texture measure on meshes whose colours are known: the true box
// painted as the truth says, shaded or not, with the paints swapped, or
// standing off the true surface.

#include <gtest/gtest.h>

#include "texture_meshes.h"
#include "mesh/colour_conversion.h"
#include "tools/surface_fit/texture_fit.h"

namespace quorel {

namespace {

using V3 = Imath::V3d;

const V3 kRed(0.80, 0.15, 0.15), kGreen(0.15, 0.70, 0.20);
constexpr double kVoxel = 6.5 / 256;

V3 seenPaint(const V3& paint, double light) {
  const synth::YuvLevels l = synth::cameraLevels(paint * (255 * light), synth::RenderSettings{});
  const Rgba c = yuvToRgb(static_cast<float>(l.y), static_cast<float>(l.cr), static_cast<float>(l.cb));
  return {c.r, c.g, c.b};
}

// The box's mesh grown by `grow` cells on every side, each triangle
// showing the paint the truth has at its middle (or the other one when
// `swapped`) at `light` of full light, from a texture of two texels.
pnt paintedBox(const synth::ObjectShape& shape, const V3& lo, const V3& hi, double light, bool swapped, double grow) {
  TestMesh box;
  box.addBox(lo - V3(grow, grow, 0), hi + V3(grow), V3(0.0), 0.05);
  const auto n = static_cast<int32_t>(box.triangles.size());
  cArray vert(tFloat, 3, n, 1), textc(tFloat, 3, n, 1), verti(tInt, 3, n / 3, 1), texture(tFloat, 8, 1, 1);
  for (int32_t t = 0; t < n / 3; ++t) {
    V3 middle(0.0);
    for (int c = 0; c < 3; ++c) {
      const float* p = box.vertices.data() + 3 * box.triangles[static_cast<std::size_t>(3 * t + c)];
      middle += V3(p[0], p[1], p[2]) / 3.0;
      for (int a = 0; a < 3; ++a) vert.as<float>()[9 * t + 3 * c + a] = p[a];
      verti.as<int32_t>()[3 * t + c] = 3 * t + c;
    }
    const bool first = synth::paintAt(shape.paint, middle, V3(0.0)) == shape.paint.first;
    for (int c = 0; c < 3; ++c) {
      textc.as<float>()[9 * t + 3 * c] = first != swapped ? 0.5f : 1.5f;
      textc.as<float>()[9 * t + 3 * c + 1] = 0.5f;
    }
  }
  for (int k = 0; k < 2; ++k) {
    const V3 c = seenPaint(k == 0 ? shape.paint.first : shape.paint.second, light);
    for (int a = 0; a < 3; ++a) texture.as<float>()[4 * k + a] = static_cast<float>(c[a]);
    texture.as<float>()[4 * k + 3] = 1;
  }
  pnt mesh = pnt::make(tNameSpace);
  mesh.addArray("vert", vert);
  mesh.addArray("verti", verti);
  mesh.addArray("textc", textc);
  mesh.addArray("texture", texture);
  mesh.addInt("RGBA", 1);
  return mesh;
}

TEST(TextureFit, JudgesTheShownPaintWhateverItsShade) {
  const V3 lo(4.3, 2.2, 0), hi(6.7, 3.8, 2.0);
  synth::ObjectShape shape;
  shape.kind = synth::ObjectKind::Parts;
  shape.parts.push_back({synth::SolidKind::Box, lo, hi});
  shape.paint = {synth::PaintKind::Bands, kRed, kGreen, 0.5, 0.0};
  struct Case {
    const char* what;
    double light;
    bool swapped;
    double growVoxels;
    double leastRight, mostRight, leastJudged;
  };
  const Case cases[] = {
      {"the truth in full light", 1.0, false, 0, 0.97, 1.0, 0.95},
      {"the truth in the shade", 0.3, false, 0, 0.97, 1.0, 0.95},
      {"the paints swapped", 1.0, true, 0, 0.0, 0.03, 0.95},
      {"two voxels off: judged", 1.0, false, 2, 0.9, 1.0, 0.9},
  };
  const auto sum = [](const TextureMisses& m) { return m.facingDown + m.offSurface + m.nearBorder + m.elsewhere; };
  for (const Case& c : cases) {
    const TextureFit fit =
        fitTextureToObject(paintedBox(shape, lo, hi, c.light, c.swapped, c.growVoxels * kVoxel), shape, {}, V3(0.0), kVoxel);
    EXPECT_GE(fit.right, c.leastRight) << c.what;
    EXPECT_LE(fit.right, c.mostRight) << c.what;
    EXPECT_GE(fit.judged, c.leastJudged) << c.what;
    // The misses by cause add up to the wrong share, their classes to the judged area; a mesh
    // grown by more than the stand-off class's bound stands off everywhere, a true one nowhere,
    // and the bands' borders are there.
    EXPECT_NEAR(sum(fit.misses), 1 - fit.right, 1e-9) << c.what;
    EXPECT_NEAR(sum(fit.area), 1, 1e-9) << c.what;
    EXPECT_NEAR(fit.area.offSurface, c.growVoxels > kOffSurfaceVoxels ? 1 : 0, 0.02) << c.what;
    if (c.growVoxels == 0) {
      EXPECT_GT(fit.area.nearBorder, 0.05) << c.what;
    }
  }
  // Beyond the tolerance nothing is judged.
  EXPECT_EQ(fitTextureToObject(paintedBox(shape, lo, hi, 1.0, false, 5 * kVoxel), shape, {}, V3(0.0), kVoxel).judged,
            0.0);
  // A plain object has nothing to judge.
  synth::ObjectShape plain = shape;
  plain.paint.kind = synth::PaintKind::Plain;
  EXPECT_EQ(fitTextureToObject(paintedBox(shape, lo, hi, 1.0, false, 0), plain, {}, V3(0.0), kVoxel).judged, 0.0);
}

}  // namespace

}  // namespace quorel
