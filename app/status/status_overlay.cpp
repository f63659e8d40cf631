/*
 * Draws the status strip, the start screen and the coverage ring in window pixels, using
 * fixed-function GL with GLUT bitmap text. Each public drawer first calls beginOverlay, which sets
 * a y-up orthographic projection and turns off the state the scene may have left on. The drawers
 * then fill rectangles or quads in flat colours and write white text over them.
 */
#include "app/status/status_overlay.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <string>

#include "app/status/latin1_text.h"
#include "app/ui/window_pixels.h"

namespace quorel {

namespace {

void* const kFont = GLUT_BITMAP_HELVETICA_18;
constexpr int kFontAscent = 14;    // pixels above the baseline
constexpr int kLineHeight = 24;    // pixels from one baseline to the next
constexpr int kTextInset = 10;     // pixels from a box's edge to its text
constexpr int kSegmentSteps = 2;   // arc pieces per bin segment
constexpr float kCameraMarkLength = 0.35f;  // beyond the ring, a part of its outer radius

void colour(const Rgb& c) { glColor3ub(c.r, c.g, c.b); }

}  // namespace

void beginOverlay(int32_t width, int32_t height) {
  beginWindowPixels(width, height);
  glMatrixMode(GL_PROJECTION);
  // One unit per pixel with y up, so the strip, box and ring coordinates below are window pixels
  // from the bottom left.
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

namespace {

// Coordinates are cut to whole pixels: a fraction of 0.4 on an 800-pixel window fills pixels 0 to
// 320.
void fillRect(float x0, float y0, float x1, float y1) { glRecti(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)); }

void drawText(int x, int baseline, const std::string& text) {
  glRasterPos2i(x, baseline);
  glutBitmapString(kFont, reinterpret_cast<const unsigned char*>(latin1Of(text).c_str()));
}

}  // namespace

void drawStatusStrip(const StatusModel& status, int32_t width, int32_t height) {
  const std::string line = status.line();
  // An empty line draws nothing at all, not even the strip.
  if (line.empty()) return;
  beginOverlay(width, height);
  colour(status.isError() ? kStatusErrorColour : kStatusColour);
  fillRect(0, 0, static_cast<float>(width), kStatusStripHeight);
  // The done part is painted only on a normal strip; a failure's strip stays wholly in the error
  // colour even when a fraction is known.
  if (status.fraction() && !status.isError()) {
    colour(kStatusDoneColour);
    fillRect(0, 0, *status.fraction() * static_cast<float>(width), kStatusStripHeight);
  }
  glColor3ub(255, 255, 255);
  // The baseline sits (26 - 14) / 2 = 6 pixels up, which centres the 14-pixel ascent in the strip.
  drawText(kTextInset, (kStatusStripHeight - kFontAscent) / 2, line);
}

void drawStartScreen(int32_t width, int32_t height) {
  beginOverlay(width, height);
  int textWidth = 0;
  for (const std::string_view line : kStartScreenLines)
    textWidth = std::max(textWidth, glutBitmapLength(kFont, reinterpret_cast<const unsigned char*>(std::string(line).c_str())));
  const int boxWidth = textWidth + 2 * kTextInset;
  const int boxHeight = static_cast<int>(kStartScreenLines.size()) * kLineHeight + 2 * kTextInset;
  const int left = (width - boxWidth) / 2;
  // The box's upper edge is half its height above the window's middle: 6 lines make it 6 * 24 + 20
  // = 164 pixels high.
  const int top = (height + boxHeight) / 2;
  colour(kStartScreenColour);
  fillRect(static_cast<float>(left), static_cast<float>(top - boxHeight), static_cast<float>(left + boxWidth),
           static_cast<float>(top));
  glColor3ub(255, 255, 255);
  // The first baseline lies one inset plus one ascent below the top; each further line is 24
  // pixels lower.
  int baseline = top - kTextInset - kFontAscent;
  for (const std::string_view line : kStartScreenLines) {
    drawText(left + kTextInset, baseline, std::string(line));
    baseline -= kLineHeight;
  }
}

void drawCoverageRing(const CoverageRing& coverage, const RingPlacement& ring, int32_t width, int32_t height) {
  beginOverlay(width, height);
  // One batch of quads for the whole ring: a draw call per segment costs
  // a software renderer more than the pixels do.
  glBegin(GL_QUADS);
  for (int32_t b = 0; b < kAngleBinCount; ++b) {
    switch (fillOf(coverage.frames[static_cast<std::size_t>(b)])) {
      case BinFill::Empty: colour(kRingEmptyColour); break;
      case BinFill::Partial: colour(kRingPartialColour); break;
      case BinFill::Full: colour(kRingFullColour); break;
    }
    for (int s = 0; s < kSegmentSteps; ++s) {
      // Each bin is split into kSegmentSteps pieces, at positions b, b + 0.5 and b + 1, so its
      // curved segment is drawn as two quads.
      const float from = static_cast<float>(b) + static_cast<float>(s) / kSegmentSteps;
      const float to = static_cast<float>(b) + static_cast<float>(s + 1) / kSegmentSteps;
      for (const Imath::V2f& p : {ringPoint(ring, from, ring.inner), ringPoint(ring, from, ring.outer),
                                  ringPoint(ring, to, ring.outer), ringPoint(ring, to, ring.inner)})
        glVertex2f(p.x, p.y);
    }
  }
  glEnd();
  // A negative currentBin means there is no camera bin to mark, so the ring is drawn without a
  // mark.
  if (coverage.currentBin < 0) return;
  const float middle = static_cast<float>(coverage.currentBin) + 0.5f;
  const Imath::V2f from = ringPoint(ring, middle, ring.inner);
  // The mark runs through the bin's middle from the inner radius to 35 % beyond the outer one: an
  // outer radius of 60 reaches 81.
  const Imath::V2f to = ringPoint(ring, middle, ring.outer * (1.0f + kCameraMarkLength));
  colour(kRingCameraColour);
  glLineWidth(3.0f);
  glBegin(GL_LINES);
  glVertex2f(from.x, from.y);
  glVertex2f(to.x, to.y);
  glEnd();
  glLineWidth(1.0f);
}

}  // namespace quorel
