#pragma once
// A mesh view on a small test window, drawn through an orthographic camera
// over [0, 4] x [0, 4] looking down -z (z from -10 to 10), with the view's
// lighting program bound and "ampl" 1 as the scene sets it. minTriangles is
// 0, as the application sets it.

#include <memory>
#include <vector>

#include "core/gl/gl_fixture.h"
#include "mesh/mesh_fixtures.h"
#include "mesh/view/mesh_view.h"
#include "support/pixels.h"

namespace quorel {

class MeshViewTest : public GlTest {
 protected:
  static constexpr int kSide = 64;  // window pixels; 16 pixels per unit

  void SetUp() override;
  void TearDown() override { view.reset(); }

  // Draws the view (draw(selectMode)) into a cleared window and reads it back.
  RgbImage drawOrtho(bool selectMode = false);

  std::unique_ptr<MeshView> view;
};

// The square (x0, y0) .. (x1, y1) at height z as two triangles, counter-
// clockwise seen from +z (the viewer) unless `facingAway`.
pnt quad(float x0, float y0, float x1, float y1, float z, bool facingAway = false);

// Sets the mesh's display colour.
void setColour(const pnt& mesh, int r, int g, int b);

// The number of GL buffer names in use (glIsBuffer over the low names).
int liveBufferCount();

}  // namespace quorel
