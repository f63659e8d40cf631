/*
 * Draws a frame's page classification as a translucent texture over the part of the window where
 * the camera view shows that frame. The mask is computed with pageMask and uploaded only when the
 * frame differs from the one cached in maskedFrame_, so repeated calls for the same frame only
 * redraw the stored texture. The GL state the drawing changes is saved with attribute and matrix
 * pushes and restored at the end. The GL context must be current, both for draw and for the
 * destructor.
 */
#include "scan/view/mask_overlay.h"

#include <GL/gl.h>

#include <array>
#include <vector>

#include "detect/detection.h"
#include "scan/carve/page_mask.h"
#include "scan/frames/cube_geometry.h"

namespace quorel {

namespace {

// Out of 255, blended with SRC_ALPHA, so the frame stays visible under the colour.
constexpr uint8_t kShade = 96;  // the mask's opacity over the frame

std::array<uint8_t, 4> colourOf(PageClass c) {
  switch (c) {
    case PageClass::Page: return {0, 255, 0, kShade};
    case PageClass::NotPage: return {255, 0, 0, kShade};
    case PageClass::Unknown: return {0, 0, 255, kShade};
    // Zero alpha makes off-page pixels fully transparent.
    case PageClass::OffPage: return {0, 0, 0, 0};
  }
  // Reached only for a value outside the listed enumerators.
  return {0, 0, 0, 0};
}

}  // namespace

MaskOverlay::~MaskOverlay() {
  // A name of 0 means draw never generated a texture.
  if (texture_ != 0) glDeleteTextures(1, &texture_);
}

void MaskOverlay::draw(const StoredFrame& frame, const StreamShape& shape, const BoardSize& board, int32_t viewWidth,
                       int32_t viewHeight) {
  // Empty sizes return before any GL call, so no texture is generated for them.
  if (viewWidth <= 0 || viewHeight <= 0 || shape.width <= 0 || shape.height <= 0) return;
  const CameraPose& pose = frame.pose;
  if (!poseIsFinite(pose)) return;
  if (texture_ == 0) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // The mask is rebuilt only when the frame's message differs from the one last uploaded.
  if (!maskedFrame_.sameHolder(frame.message)) {
    const PageMask mask = pageMask(frame.samples(), shape, pose, board);
    std::vector<uint8_t> rgba;
    rgba.reserve(mask.classes.size() * 4);
    for (const PageClass c : mask.classes) {
      const std::array<uint8_t, 4> colour = colourOf(c);
      rgba.insert(rgba.end(), colour.begin(), colour.end());
    }
    // The RGBA rows are tightly packed, four bytes per pixel.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, shape.width, shape.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Nearest filtering keeps each pixel one class colour, never a mix of neighbouring classes.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Recorded only after the upload succeeds, so a frame is never cached without its texture.
    maskedFrame_ = frame.message;
  }
  // The camera view shows the frame at the window's full height from the
  // left edge, row 0 at the top.
  const double width = static_cast<double>(viewHeight) / shape.height * shape.width;
  glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);
  // A 640 x 480 stream in a 480-high window gives a viewport 640 wide.
  glViewport(0, 0, static_cast<GLsizei>(width), viewHeight);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  // Identity transforms make the quad's corners normalised device coordinates, filling the
  // viewport.
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  // Texture row 0, the frame's top, is mapped to the top edge of the quad.
  glTexCoord2f(0, 1), glVertex2f(-1, -1);
  glTexCoord2f(1, 1), glVertex2f(1, -1);
  glTexCoord2f(1, 0), glVertex2f(1, 1);
  glTexCoord2f(0, 0), glVertex2f(-1, 1);
  glEnd();
  // Unbinding keeps later drawing from being textured with the mask.
  glBindTexture(GL_TEXTURE_2D, 0);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();
}

}  // namespace quorel
