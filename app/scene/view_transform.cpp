#include "app/scene/view_transform.h"
#include "quorel/numbers.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace quorel {

AngleAxis rotationAngleAxis(const float q[4]) {
  AngleAxis result;
  const float w = std::clamp(q[3], -1.0f, 1.0f);
  const Imath::V3f axis(q[0], q[1], q[2]);
  const float length = axis.length();
  // Single precision throughout, as glRotatef takes it: degrees() works in
  // double and rounds a third of these angles differently.
  const float degrees = 2.0f * std::acos(w) * 180.0f / kPiF;
  if (!(degrees != 0.0f && length > 0.0f && std::isfinite(degrees) && std::isfinite(length))) return result;
  result.degrees = degrees;
  result.axis = axis / length;
  return result;
}

void applyViewTransform(const ViewTransform& transform) {
  glTranslatef(transform.translation.x, transform.translation.y, transform.translation.z);
  glTranslatef(transform.dolly.x, transform.dolly.y, transform.dolly.z);
  const AngleAxis rotation = rotationAngleAxis(transform.rotation);
  if (rotation.degrees != 0.0f) glRotatef(rotation.degrees, rotation.axis.x, rotation.axis.y, rotation.axis.z);
}

}  // namespace quorel
