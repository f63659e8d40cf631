#pragma once
// The trackball of the 3-D view: mouse drags become rotation, translation
// and dolly. Each motion is bound to a button code and a modifier code (the
// codes of the mouse handler: button 1 the left button; modifier 0 none,
// 1 shift, 2 Ctrl, 3 Alt or several); a drag with that button and modifier
// moves the view, scaled by the motion's speed factor.
//
// Its transform, applied to the model-view matrix: translate by the
// translation, then by the dolly, then rotate by the quaternion (x, y, z, w):
// the angle 2 acos(w) about the axis (x, y, z) normalised (none when the
// angle is 0). Window coordinates are pixels, y down.

#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

#include "app/scene/view_transform.h"

namespace quorel {

struct TrackballBinding {
  int button = 0;
  int modifier = 0;
};

class Trackball {
 public:
  TrackballBinding rotateBinding{1, 0};
  TrackballBinding zoomBinding{4, 0};  // dolly
  TrackballBinding translateBinding{1, 2};
  float rotateSpeed = 1.0f;
  float translateSpeed = 1.0f;
  float dollySpeed = 1.0f;
  Imath::V3f dolly{0.0f, 0.0f, 0.0f};
  Imath::V3f translation{0.0f, 0.0f, 0.0f};
  Imath::V3f centre{0.0f, 0.0f, 0.0f};
  Imath::Quatf rotation;  // identity: r = 1, v = 0

  // Sets the rotation from (x, y, z, w).
  void setRotation(float x, float y, float z, float w) { rotation = Imath::Quatf(w, x, y, z); }

  void reshape(int width, int height);
  // A press starts the drag of the first motion bound to (button,
  // modifier), checked in the order translate, rotate, zoom; a release ends
  // any drag.
  void mouse(int button, int modifier, bool pressed, int x, int y);
  void motion(int x, int y);

  // The transform above as a row-vector matrix (Imath's convention, the
  // layout glMultMatrixf takes).
  Imath::M44f transform() const;
  // Multiplies the current GL matrix by transform().
  void applyTransform() const;
  // Translation, dolly and rotation as the scene applies them.
  ViewTransform viewTransform() const;

 private:
  enum class Drag { none, rotate, translate, zoom };
  // The unit-sphere point under window pixel (x, y).
  Imath::V3f spherePoint(int x, int y) const;

  Drag drag_ = Drag::none;
  int lastX_ = 0;
  int lastY_ = 0;
  int width_ = 1;
  int height_ = 1;
};

}  // namespace quorel
