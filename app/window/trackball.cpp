#include "app/window/trackball.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace quorel {

namespace {
// World units a one-window drag translates by, and dollies by, before the
// speed factors: the view looks at about 130 units distance.
constexpr float kTranslateRange = 100.0f;
constexpr float kDollyRange = 200.0f;
}  // namespace

void Trackball::reshape(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

void Trackball::mouse(int button, int modifier, bool pressed, int x, int y) {
  if (!pressed) {
    drag_ = Drag::none;
    return;
  }
  const auto bound = [&](const TrackballBinding& b) { return b.button == button && b.modifier == modifier; };
  if (bound(translateBinding))
    drag_ = Drag::translate;
  else if (bound(rotateBinding))
    drag_ = Drag::rotate;
  else if (bound(zoomBinding))
    drag_ = Drag::zoom;
  else
    drag_ = Drag::none;
  lastX_ = x;
  lastY_ = y;
}

Imath::V3f Trackball::spherePoint(int x, int y) const {
  // Holroyd's trackball: a sphere near the centre, a hyperbola outside, so
  // drags at the edge still turn smoothly.
  const float px = (2.0f * x - width_) / width_;
  const float py = (height_ - 2.0f * y) / height_;
  const float r2 = px * px + py * py;
  const float pz = r2 <= 0.5f ? std::sqrt(1.0f - r2) : 0.5f / std::sqrt(r2);
  return Imath::V3f(px, py, pz).normalized();
}

void Trackball::motion(int x, int y) {
  const float dx = static_cast<float>(x - lastX_) / width_;
  const float dy = static_cast<float>(y - lastY_) / height_;
  switch (drag_) {
    case Drag::rotate: {
      const Imath::V3f from = spherePoint(lastX_, lastY_);
      const Imath::V3f to = spherePoint(x, y);
      const Imath::V3f axis = from.cross(to);
      if (axis.length() > 1e-7f) {
        const float angle = std::acos(std::clamp(from.dot(to), -1.0f, 1.0f)) * rotateSpeed;
        Imath::Quatf step;
        step.setAxisAngle(axis.normalized(), angle);
        // The drag turns the model as it is seen, so it applies after the
        // rotation so far.
        rotation = (rotation * step).normalize();
      }
      break;
    }
    case Drag::translate:
      translation += Imath::V3f(dx, -dy, 0.0f) * (kTranslateRange * translateSpeed);
      break;
    case Drag::zoom:
      dolly.z += dy * kDollyRange * dollySpeed;
      break;
    case Drag::none:
      break;
  }
  lastX_ = x;
  lastY_ = y;
}

Imath::M44f Trackball::transform() const {
  Imath::M44f result;  // identity
  const float w = std::clamp(rotation.r, -1.0f, 1.0f);
  const float angle = 2.0f * std::acos(w);
  const Imath::V3f axis = rotation.v;
  if (angle != 0.0f && axis.length() > 0.0f) {
    Imath::M44f turn;
    turn.setAxisAngle(axis.normalized(), angle);
    result = turn;
  }
  // Row vectors: the rightmost factor acts last, so the rotation acts on the
  // model first, then the dolly and the translation.
  Imath::M44f move;
  move.setTranslation(translation + dolly);
  return result * move;
}

void Trackball::applyTransform() const { glMultMatrixf(transform().getValue()); }

ViewTransform Trackball::viewTransform() const {
  ViewTransform view;
  view.translation = translation;
  view.dolly = dolly;
  view.rotation[0] = rotation.v.x;
  view.rotation[1] = rotation.v.y;
  view.rotation[2] = rotation.v.z;
  view.rotation[3] = rotation.r;
  return view;
}

}  // namespace quorel
