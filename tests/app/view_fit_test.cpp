#include "app/scene/view_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/scene/view_frustum.h"
#include "quorel/numbers.h"

namespace quorel {

namespace {

using Imath::V3f;

// A model of one mesh holding `points` (no triangles: the fit reads only
// the vertices).
pnt modelOf(const std::vector<V3f>& points) {
  cArray vert(tFloat, 3, static_cast<int32_t>(points.size()), 1);
  for (std::size_t i = 0; i < points.size(); ++i)
    for (int a = 0; a < 3; ++a) vert.as<float>()[3 * i + a] = points[i][a];
  pnt mesh = pnt::make(tNameSpace);
  mesh.addArray("vert", vert);
  pnt meshes = pnt::make(tNameSpaceArray);
  meshes.rNsa().push_back(mesh);
  pnt root = pnt::make(tNameSpace);
  root.rNs().insert("meshes", tNameSpaceArray, meshes);
  return root;
}

// Points on a sphere of `radius` about `centre`.
std::vector<V3f> spherePoints(const V3f& centre, float radius) {
  std::vector<V3f> points;
  for (int i = 0; i <= 16; ++i)
    for (int j = 0; j < 32; ++j) {
      const float theta = kPiF * static_cast<float>(i) / 16.0f;
      const float phi = 2.0f * kPiF * static_cast<float>(j) / 32.0f;
      points.push_back(centre + radius * V3f(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                             std::cos(theta)));
    }
  return points;
}

// Half the view's height at the start-up distance 130: 26 units.
const float kHalfHeight = static_cast<float>(visibleHalfHeight(130.0));

FitView viewAbout(const V3f& centre, float viewScale) {
  FitView view;
  view.centre = centre;
  view.viewScale = viewScale;
  return view;
}

void setRotation(FitView& view, const V3f& axis, float degrees) {
  const float half = degrees * kPiF / 360.0f;
  const V3f v = axis.normalized() * std::sin(half);
  view.rotation[0] = v.x;
  view.rotation[1] = v.y;
  view.rotation[2] = v.z;
  view.rotation[3] = std::cos(half);
}

TEST(ViewFit, ASphereFillsTwoThirdsOfTheHeightFromEverySide) {
  const V3f centre(5, 5, 5);
  const pnt model = modelOf(spherePoints(centre, 10.0f));
  for (const float degrees : {0.0f, 37.0f, 90.0f, 200.0f}) {
    FitView view = viewAbout(centre, 3.0f);
    setRotation(view, V3f(1, 2, 3), degrees);
    const float zoom = fitZoom(model, view);
    // Its projected radius is 10 x 3 x zoom: two thirds of the half height
    // (within the sampling of the sphere's points, 0.5 %).
    EXPECT_NEAR(10.0f * 3.0f * zoom, kFitHeightShare * kHalfHeight, 0.01f * kHalfHeight) << degrees;
  }
}

// Which bound holds depends on how the model lies in the view: its height,
// the width (a model long across the view) or the near plane (a model long
// towards the eye).
TEST(ViewFit, AModelLongAcrossTheViewOrTowardsTheEyeStaysInsideIt) {
  const std::vector<V3f> rodAlongX = {{-50, 0, 0}, {50, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  const std::vector<V3f> rodAlongY = {{0, -50, 0}, {0, 50, 0}};
  const std::vector<V3f> rodAlongZ = {{0, 0, -100}, {0, 0, 100}, {0, 1, 0}, {0, -1, 0}};
  const float aspect = 4.0f / 3.0f;
  const struct {
    const char* name;
    std::vector<V3f> points;
    float turnAboutZ;   // degrees
    float extent;       // the bound's extent of the model in the view
    float limit;        // what the scaled extent may reach
  } cases[] = {
      {"height", rodAlongY, 0.0f, 50.0f, kFitHeightShare * kHalfHeight},
      {"width", rodAlongX, 0.0f, 50.0f, 0.9f * kHalfHeight * aspect},
      {"width after a turn", rodAlongY, 90.0f, 50.0f, 0.9f * kHalfHeight * aspect},
      {"near plane", rodAlongZ, 0.0f, 100.0f, 0.8f * (130.0f - 50.0f)},
  };
  for (const auto& c : cases) {
    FitView view = viewAbout(V3f(0.0f), 2.0f);
    view.aspect = aspect;
    setRotation(view, V3f(0, 0, 1), c.turnAboutZ);
    const float zoom = fitZoom(modelOf(c.points), view);
    EXPECT_NEAR(c.extent * 2.0f * zoom, c.limit, 0.01f) << c.name;
  }
}

TEST(ViewFit, WithoutAnExtentOrASoundSettingTheZoomStaysOne) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const pnt sphere = modelOf(spherePoints(V3f(0.0f), 10.0f));
  EXPECT_EQ(fitZoom(pnt::make(tNameSpace), viewAbout(V3f(0.0f), 3.0f)), 1.0f);  // no meshes
  EXPECT_EQ(fitZoom(modelOf({}), viewAbout(V3f(0.0f), 3.0f)), 1.0f);
  EXPECT_EQ(fitZoom(modelOf({{2, 2, 2}}), viewAbout(V3f(2, 2, 2), 3.0f)), 1.0f);  // one point at the centre
  for (const float scale : {0.0f, -1.0f, nan}) EXPECT_EQ(fitZoom(sphere, viewAbout(V3f(0.0f), scale)), 1.0f);
  FitView inside = viewAbout(V3f(0.0f), 1.0f);
  inside.distance = nan;
  EXPECT_EQ(fitZoom(sphere, inside), 1.0f);
  // A vertex that is not finite is passed over, not taken as the extent.
  std::vector<V3f> withNan = spherePoints(V3f(0.0f), 10.0f);
  withNan.push_back(V3f(nan, 0, 0));
  withNan.push_back(V3f(0, std::numeric_limits<float>::infinity(), 0));
  EXPECT_EQ(fitZoom(modelOf(withNan), viewAbout(V3f(0.0f), 1.0f)), fitZoom(sphere, viewAbout(V3f(0.0f), 1.0f)));
  // A tiny model is zoomed in only so far.
  EXPECT_EQ(fitZoom(modelOf({{0, 1e-9f, 0}, {0, -1e-9f, 0}}), viewAbout(V3f(0.0f), 1.0f)), kMostZoom);
}

}  // namespace

}  // namespace quorel
