#pragma once
// The trackball manipulator's transform as the scene applies it.

#include <Imath/ImathVec.h>

namespace quorel {

// Distance of the camera from the model after start-up and every load.
inline constexpr float kStartDollyZ = -130.0f;

// The rotation (x, y, z, w) the view takes after a model file is loaded.
inline constexpr float kLoadedModelRotation[4] = {0.627331f, -0.0202916f, -0.0263487f, -0.778037f};

struct ViewTransform {
  Imath::V3f translation{0.0f, 0.0f, 0.0f};
  Imath::V3f dolly{0.0f, 0.0f, kStartDollyZ};
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // unit quaternion x, y, z, w
};

// The rotation of quaternion (x, y, z, w) as an angle in degrees,
// 2 acos(w), about (x, y, z) normalised. w is clamped into [-1, 1] first, so
// that rounding above 1 gives no rotation instead of NaN. A zero angle or a
// zero axis means no rotation (angle 0).
struct AngleAxis {
  float degrees = 0.0f;
  Imath::V3f axis{0.0f, 0.0f, 1.0f};
};
AngleAxis rotationAngleAxis(const float quaternion[4]);

// Multiplies the current GL matrix by the manipulator's transform:
// translate by translation, then by dolly, then rotate.
void applyViewTransform(const ViewTransform& transform);

}  // namespace quorel
