#include "tools/synth/frame_truth.h"

namespace synth {
namespace {

// A hit this close to the corner itself is the page, not the object.
constexpr double kOcclusionMargin = 1e-9;

bool insideFrame(const V2d& p, int width, int height) {
  return p.x >= 0.0 && p.y >= 0.0 && p.x <= width - 1.0 && p.y <= height - 1.0;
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
      truth.corners[i] = pixel ? *pixel : V2d(kMissingCorner, kMissingCorner);
      const auto hit = intersectObject(shape, camera.position(), corner - camera.position());
      const bool hidden = hit && hit->t < 1.0 - kOcclusionMargin;
      truth.visible[i] = pixel && insideFrame(*pixel, camera.width(), camera.height()) && !hidden;
    }
  }
  return truth;
}

pnt truthMap(const FrameTruth& t) {
  pnt map = pnt::make(tNameSpace);
  const DetectionPose& p = t.pose;
  const std::pair<const char*, double> scalars[] = {
      {"angle", p.angle},
      {"alpha", p.alpha},
      {"beta", p.beta},
      {"gamma", p.gamma},
      {"scaleX", p.scaleX},
      {"scaleY", p.scaleY},
      {"translateX", p.translateX},
      {"translateY", p.translateY},
      {"translateZ", p.translateZ},
      {"centerFact", p.centerFact},
      {"centerX", p.centerX},
      {"centerY", p.centerY},
      {"pageAzimuth", t.pageAzimuth},
      {"cameraX", t.camera.x},
      {"cameraY", t.camera.y},
      {"cameraZ", t.camera.z},
  };
  for (const auto& [name, value] : scalars) map.addFloat(name, static_cast<float>(value));
  map.addInt("frame", t.frame);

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

}  // namespace synth
