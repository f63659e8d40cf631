#pragma once
// Text mesh writers: Wavefront .obj and DirectX .x (format 0302, 32-bit
// floats). They write positions, triangles and, when present, normals of
// each mesh of root's "meshes" (or of the root itself when it has none);
// every mesh needs its own "vert" (tFloat 3 x N) and "verti" (tInt 3 x M).
// Floats are written as %g with 6 significant digits.
//
// The path forms save atomically (temporary file beside the target, then a
// rename): any failure raises and leaves an existing file untouched. A
// missing or misshapen array raises before anything is written.

#include <iosfwd>
#include <string>

#include "quorel/tree.h"

namespace quorel {

// Groups "g patient<k>", 1-based global indices; faces name normals
// ("f a//na ...") only for meshes whose "norm" has one normal per vertex,
// with normal indices that count only the normals written so far.
void writeObj(const pnt& root, std::ostream& out);
void writeObj(const pnt& root, const std::string& path);

// One frame "Patient123" with an identity transform and one "Mesh
// Patient-<k>" per mesh; "MeshNormals" for meshes whose "norm" has one
// normal per vertex.
void writeX(const pnt& root, std::ostream& out);
void writeX(const pnt& root, const std::string& path);

}  // namespace quorel
