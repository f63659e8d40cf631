#pragma once
// The size of the shown model in millimetres, for the status line: the
// mesh tree is in board cells (mesh/io/model_units.h), so its bounds times
// the printed cell's size in millimetres are the object's size.

#include <Imath/ImathBox.h>

#include <string>

#include "quorel/tree.h"

namespace quorel {

// The bounds of the vertices the triangles of every mesh of `root` use,
// board cells; empty without a triangle. Indices outside their vertex
// array are passed over.
Imath::Box3d modelBounds(const pnt& root);

// "76 × 76 × 77 mm": the sides of `bounds` (board cells) times `cellMm`,
// x, y and z (the page's columns, rows, and up), each rounded to a whole
// millimetre, or to a tenth below 10 mm. Empty for an empty box.
std::string modelSizeText(const Imath::Box3d& bounds, double cellMm);

// `line` ("Mesh: 28,910 triangles") followed by ", " and the model's size
// at `cellMm` millimetres a cell; `line` alone when the model has no
// triangle.
std::string withModelSize(std::string line, const pnt& root, double cellMm);

}  // namespace quorel
