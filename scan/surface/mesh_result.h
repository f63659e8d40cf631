#pragma once
// Writes a surface step's result into its end message as a model root:
// "name" = "ROOT" and "meshes" = a list of one mesh map holding "vert"
// (tFloat, 3 x N) and "verti" (tInt, 3 x M).

#include <span>

#include "scan/surface/surface_geometry.h"
#include "quorel/tree.h"

namespace quorel {

// Raises "MustBe pnt " when `end` holds no map and "[name] already found" /
// "[meshes] already found" when the keys are present (the entries added
// before the failure stay).
void addMeshRoot(const pnt& end, std::span<const Imath::V3f> vertices, std::span<const quorel::Triangle> triangles);

}  // namespace quorel
