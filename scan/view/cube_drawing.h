#pragma once

namespace quorel {

// Boxes drawn with fixed-function GL in the current transforms and colour,
// centred on the origin (what the scene's GLUT cube calls drew, without
// tying the store to GLUT).

// The 12 edges of a cube of edge `size`.
void drawWireCube(float size);
// The 6 faces of a cube of edge `size`, with outward normals.
void drawSolidCube(float size);

}  // namespace quorel
