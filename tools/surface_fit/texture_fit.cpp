/*
 * Measures a textured mesh's colours against the synthetic object's paint. Each triangle is cut
 * into small parts, and each part's centre is pulled onto the true surface by steps down the
 * signed distance. Parts that land within the tolerance and do not face the page are judged. A
 * part's texel colour is compared with each paint's span of colours, from dimmest to full light.
 * Right area and area per miss class are summed, then turned into shares of the judged area.
 */
#include "tools/surface_fit/texture_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "mesh/colour_conversion.h"
#include "mesh/io/mesh_texture.h"
#include "quorel/numbers.h"
#include "tools/surface_fit/triangle_parts.h"
#include "tools/synth/solid_parts.h"

namespace quorel {

namespace {

using V3 = Imath::V3d;

constexpr double kMeshSampleVoxels = 1.0;     // the mesh's area is sampled this densely
constexpr double kGradientStepVoxels = 0.25;  // central differences of the true distance
constexpr int kNearestSteps = 3;              // steps down the distance to the nearest true point
// A true surface point whose outward normal points this far down faces the page.
constexpr double kFacingPage = -0.9;

// Takes the outward direction as central differences of the signed distance with step h. The
// gradient only needs its direction, so the missing 1/(2h) factor does not matter. Where the two
// sides cancel to length 0, +z is used.
V3 outwardAt(const std::vector<synth::SolidPart>& parts, const V3& p, double h) {
  V3 g;
  for (int a = 0; a < 3; ++a) {
    V3 step(0.0);
    step[a] = h;
    g[a] = synth::signedDistance(parts, p + step) - synth::signedDistance(parts, p - step);
  }
  const double length = g.length();
  return length > 0 ? g / length : V3(0, 0, 1);
}

// The texture colour a texel shows of `paint` lit by `light` (share of full light).
V3 seenColour(const V3& paint, double light, const synth::RenderSettings& render) {
  // The paint is scaled to 0..255 by the light, passed through the camera's levels, and decoded
  // back from YUV as the scanner decodes a frame.
  const synth::YuvLevels levels = synth::cameraLevels(paint * (255.0 * light), render);
  const Rgba c = yuvToRgb(static_cast<float>(levels.y), static_cast<float>(levels.cr), static_cast<float>(levels.cb));
  return {c.r, c.g, c.b};
}

double distanceToSegment(const V3& p, const V3& a, const V3& b) {
  const V3 ab = b - a;
  // The projection onto ab is clamped to the segment, and a zero-length segment measures to a
  // alone. For example, with a=(0,0,0), b=(2,0,0) and p=(3,1,0), along is 1 and the distance is
  // |(1,1,0)|, about 1.41.
  const double along = ab.length2() > 0 ? std::clamp((p - a).dot(ab) / ab.length2(), 0.0, 1.0) : 0.0;
  return (p - (a + ab * along)).length();
}

double distanceToPaint(const V3& colour, const V3& paint, const synth::RenderSettings& render) {
  // Distance to the whole dim-to-bright segment, so a shaded texel still counts as near its paint.
  return distanceToSegment(colour, seenColour(paint, kDimmest, render), seenColour(paint, 1.0, render));
}

// Whether a paint other than `truth` lies within `reach` of the true
// surface point `at` (outward normal `outward`), along the surface's plane.
bool otherPaintNear(const synth::Paint& paint, const V3& at, const V3& outward, const V3& truth, double reach) {
  constexpr int kDirections = 8;
  // Builds two unit vectors across the surface. x is the helper axis unless outward lies nearly
  // along x, where that cross product would shrink, so y is used instead.
  const V3 side = std::fabs(outward.x) < 0.9 ? outward.cross(V3(1, 0, 0)).normalized() : outward.cross(V3(0, 1, 0)).normalized();
  const V3 up = outward.cross(side);
  // Probes rings at half and at full reach, eight directions each, for 16 points in all.
  for (double r = reach / 2; r <= reach; r += reach / 2)
    for (int k = 0; k < kDirections; ++k) {
      const double a = 2 * kPi * k / kDirections;
      if (synth::paintAt(paint, at + (side * std::cos(a) + up * std::sin(a)) * r, V3(0.0)) != truth) return true;
    }
  return false;
}

double& missClass(TextureMisses& m, double outwardZ, double offVoxels, bool nearBorder) {
  // A wrong sample goes into the first class that holds. Facing down outranks standing off, which
  // outranks a nearby border.
  if (outwardZ < kFacingDown) return m.facingDown;
  if (offVoxels > kOffSurfaceVoxels) return m.offSurface;
  if (nearBorder) return m.nearBorder;
  return m.elsewhere;
}

void scale(TextureMisses& m, double by) {
  for (double* v : {&m.facingDown, &m.offSurface, &m.nearBorder, &m.elsewhere}) *v *= by;
}

}  // namespace

bool hasTwoPaints(const synth::Paint& paint) {
  const bool twoKinds = paint.kind == synth::PaintKind::Checker || paint.kind == synth::PaintKind::Stripes ||
                        paint.kind == synth::PaintKind::Bands;
  // A two-colour kind whose colours are equal cannot be judged, so it does not count.
  return twoKinds && paint.first != paint.second;
}

TextureFit fitTextureToObject(const pnt& mesh, const synth::ObjectShape& shape, const synth::RenderSettings& render,
                              const V3& origin, double voxel, double tolerance) {
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  const cArray& textc = mesh.child("textc").rCa();
  const MeshTexture texture = textureOf(mesh);
  const std::vector<synth::SolidPart> parts = synth::partsOf(shape);
  // All zero when there is no two-coloured paint, no parts or no texture image. The same holds
  // when texture coordinates do not pair one to one with vertices.
  if (!hasTwoPaints(shape.paint) || parts.empty() || texture.image == nullptr || textc.ny != vert.ny) return {};
  const auto point = [](const cArray& a, int32_t i) {
    const float* p = a.as<float>() + 3 * static_cast<std::ptrdiff_t>(i);
    return V3(p[0], p[1], p[2]);
  };
  double total = 0, judged = 0, right = 0;
  TextureMisses misses, classes;
  const int32_t* index = verti.as<int32_t>();
  for (int64_t t = 0; t + 2 < verti.count(); t += 3) {
    Triangle triangle, texels;
    for (int c = 0; c < 3; ++c) {
      // One vertex index outside vert zeroes the whole fit, not just that triangle.
      if (index[t + c] < 0 || index[t + c] >= vert.ny) return {};
      triangle[c] = origin + point(vert, index[t + c]);
      texels[c] = point(textc, index[t + c]);
    }
    triangleParts(triangle, kMeshSampleVoxels * voxel, [&](const V3& p, double area, const Imath::V2d& w) {
      total += area;
      V3 nearest = p;
      for (int step = 0; step < kNearestSteps; ++step)
        nearest -= outwardAt(parts, nearest, kGradientStepVoxels * voxel) * synth::signedDistance(parts, nearest);
      // A sample whose pulled point moved beyond the tolerance still adds to total but is not
      // judged, which lowers the judged share.
      if ((nearest - p).length() > tolerance * voxel) return;
      const V3 outward = outwardAt(parts, nearest, kGradientStepVoxels * voxel);
      // Skips the object's foot, where the true surface faces the page with a normal z below -0.9.
      if (outward.z < kFacingPage) return;
      judged += area;
      // Barycentric interpolation of "textc", where w.x weights vertex 1 and w.y weights vertex 2.
      const V3 at = texels[0] * (1 - w.x - w.y) + texels[1] * w.x + texels[2] * w.y;
      const std::array<uint8_t, 4> bytes = texelColour(texture, static_cast<float>(at.x), static_cast<float>(at.y));
      const V3 colour = V3(bytes[0], bytes[1], bytes[2]) / 255.0;
      const V3 truth = synth::paintAt(shape.paint, nearest, V3(0.0));
      const V3 other = truth == shape.paint.first ? shape.paint.second : shape.paint.first;
      // A tie between the two distances counts as wrong.
      const bool isRight = distanceToPaint(colour, truth, render) < distanceToPaint(colour, other, render);
      if (isRight) right += area;
      const bool border = otherPaintNear(shape.paint, nearest, outward, truth, kBorderVoxels * voxel);
      const double off = (nearest - p).length() / voxel;
      // classes takes all judged area per class and misses only the wrong area. After both are
      // divided by judged, misses sum to 1 - right.
      missClass(classes, outward.z, off, border) += area;
      if (!isRight) missClass(misses, outward.z, off, border) += area;
    });
  }
  // No judged area gives all zero and keeps the divisions below from dividing by zero.
  if (judged == 0) return {};
  scale(misses, 1 / judged);
  scale(classes, 1 / judged);
  // In order: right, the judged share of the total area, misses, and classes as TextureFit's area.
  return {right / judged, judged / total, misses, classes};
}

}  // namespace quorel
