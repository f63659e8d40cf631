/*
 * Computes and serialises the ground truth of a synthetic frame: the camera's pose and position,
 * and for each grid corner its projected pixel and whether it is seen. Writing and reading share
 * one list of names and fields, so the two stay symmetric. Reading checks that every scalar is
 * finite and that both arrays have the expected type and shape.
 */
#include "tools/synth/frame_truth.h"

#include <cmath>
#include <utility>

#include "quorel/error.h"

namespace quorel {

namespace synth {
namespace {

// A hit this close to the corner itself is the page, not the object.
constexpr double kOcclusionMargin = 1e-9;

bool insideFrame(const V2d& p, int width, int height) {
  // The bounds include width - 1 and height - 1, so a corner exactly on the last pixel counts as
  // inside.
  return p.x >= 0.0 && p.y >= 0.0 && p.x <= width - 1.0 && p.y <= height - 1.0;
}

// Calls visit(name, field) for every float entry of a truth map; one list
// serves both the writer and the reader, so their names cannot drift apart.
template <class Truth, class Visit>
void forEachScalar(Truth& t, Visit visit) {
  auto& p = t.pose;
  auto& c = t.camera;
  // Every listed field is a double, so one pointer type serves them all. A const Truth yields
  // const pointers for the writer.
  const std::pair<const char*, decltype(&p.angle)> scalars[] = {
      {"angle", &p.angle},
      {"alpha", &p.alpha},
      {"beta", &p.beta},
      {"gamma", &p.gamma},
      {"scaleX", &p.scaleX},
      {"scaleY", &p.scaleY},
      {"translateX", &p.translateX},
      {"translateY", &p.translateY},
      {"translateZ", &p.translateZ},
      {"centerFact", &p.centerFact},
      {"centerX", &p.centerX},
      {"centerY", &p.centerY},
      {"pageAzimuth", &t.pageAzimuth},
      {"cameraX", &c.x},
      {"cameraY", &c.y},
      {"cameraZ", &c.z},
  };
  for (const auto& [name, field] : scalars) visit(name, *field);
}

const cArray& checkedArray(const pnt& map, const char* name, int32_t type, int nx, int ny, int nz) {
  const cArray& array = map.childAs<cArray>(name);
  // A null data pointer is refused along with a wrong type or size, so the reads below always have
  // a buffer.
  if (array.type != type || array.nx != nx || array.ny != ny || array.nz != nz || array.data() == nullptr)
    raiseError("synth: truth array \"%s\" has the wrong shape", name);
  return array;
}

}  // namespace

FrameTruth frameTruth(const SynthCamera& camera, const ObjectShape& shape, int frame, double pageAzimuth) {
  FrameTruth truth;
  truth.frame = frame;
  truth.pageAzimuth = pageAzimuth;
  truth.camera = camera.position();
  truth.pose = camera.detectionPose();
  for (int row = 0; row < kCornerRows; ++row) {
    for (int column = 0; column < kCornerColumns; ++column) {
      const int i = row * kCornerColumns + column;
      const V3d corner(column, row, 0.0);
      const auto pixel = camera.project(corner);
      // Corners the camera cannot project are stored as kMissingCorner in both coordinates, and
      // they are never visible.
      truth.corners[i] = pixel ? *pixel : V2d(kMissingCorner, kMissingCorner);
      // The ray's direction reaches the corner at t = 1, so only a hit before that lies between
      // the camera and the corner and hides it.
      const auto hit = intersectObject(shape, camera.position(), corner - camera.position());
      const bool hidden = hit && hit->t < 1.0 - kOcclusionMargin;
      truth.visible[i] = pixel && insideFrame(*pixel, camera.width(), camera.height()) && !hidden;
    }
  }
  return truth;
}

pnt truthMap(const FrameTruth& t) {
  pnt map = pnt::make(tNameSpace);
  forEachScalar(t, [&](const char* name, const double& value) { map.addFloat(name, static_cast<float>(value)); });
  map.addInt("frame", t.frame);

  // The x and y of corner i sit at 2i and 2i + 1, matching the flat index row * kCornerColumns +
  // column.
  cArray corners(tFloat, 2, kCornerColumns, kCornerRows);
  cArray visible(tUchar, kCornerColumns, kCornerRows, 1);
  for (int i = 0; i < kCornerCount; ++i) {
    corners.as<float>()[2 * i] = static_cast<float>(t.corners[i].x);
    corners.as<float>()[2 * i + 1] = static_cast<float>(t.corners[i].y);
    visible.as<uint8_t>()[i] = t.visible[i] ? 1 : 0;
  }
  map.addArray("corners", corners);
  map.addArray("visible", visible);
  return map;
}

FrameTruth truthFromMap(const pnt& map) {
  FrameTruth t;
  // A truth that is not finite would measure as "rms nan ... max 0": it is
  // said instead.
  forEachScalar(t, [&](const char* name, double& value) {
    // Scalars are stored as floats, so they come back at float precision.
    value = map.childAs<float>(name);
    if (!std::isfinite(value)) raiseError("synth: truth \"%s\" is not finite", name);
  });
  t.frame = map.childAs<int32_t>("frame");
  const cArray& corners = checkedArray(map, "corners", tFloat, 2, kCornerColumns, kCornerRows);
  const cArray& visible = checkedArray(map, "visible", tUchar, kCornerColumns, kCornerRows, 1);
  for (int i = 0; i < kCornerCount; ++i) {
    t.corners[i] = V2d(corners.as<float>()[2 * i], corners.as<float>()[2 * i + 1]);
    t.visible[i] = visible.as<uint8_t>()[i] != 0;
    // Only visible corners must be finite; hidden or missing ones may hold any value.
    if (t.visible[i] && !(std::isfinite(t.corners[i].x) && std::isfinite(t.corners[i].y)))
      raiseError("synth: truth corner %d is not finite", i);
  }
  return t;
}

}  // namespace synth

}  // namespace quorel
