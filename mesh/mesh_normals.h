#pragma once
// Vertex normals of mesh maps, as the view prepares them for drawing.

#include "quorel/tree.h"

namespace quorel {

// Makes "norm" a tFloat 3 x N array (N = ny of the mesh's own "vert"),
// re-created when it is missing or of another shape, and fills it with
// accumulateVertexNormals followed by two smoothVertexVectors passes
// (unnormalised sums); "normi", which indexed the old normals, is removed.
// Raises on a missing "vert" or "verti" or an index out
// of range, before "norm" changes.
void computeMeshNormals(const pnt& mesh);

// The normal pass of model preparation: mesh 0 always gets computed normals
// (normals read from a file are replaced); every later mesh with its own
// "vert" gets them too when it has no "norm" or a "norm" that is not one
// float triple per vertex (normals indexed by "normi"). Nothing for a root
// without meshes.
void prepareModelNormals(const pnt& root);

}  // namespace quorel
