#include "scan/view/cube_drawing.h"

#include <GL/gl.h>

namespace quorel {

namespace {

// Corner i of the unit cube has coordinates (bit 0, bit 1, bit 2) - 0.5.
constexpr float corner(int i, int axis) { return ((i >> axis) & 1) ? 0.5f : -0.5f; }

constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                               {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Faces counterclockwise seen from outside, with their outward normals.
constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
constexpr float kNormals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

void vertex(int i, float size) { glVertex3f(corner(i, 0) * size, corner(i, 1) * size, corner(i, 2) * size); }

}  // namespace

void drawWireCube(float size) {
  glBegin(GL_LINES);
  for (const auto& edge : kEdges) {
    vertex(edge[0], size);
    vertex(edge[1], size);
  }
  glEnd();
}

void drawSolidCube(float size) {
  glBegin(GL_QUADS);
  for (int f = 0; f < 6; ++f) {
    glNormal3fv(kNormals[f]);
    for (const int i : kFaces[f]) vertex(i, size);
  }
  glEnd();
}

}  // namespace quorel
