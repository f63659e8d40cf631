#pragma once
// The stream headers of the volume: as saved (ImageStorage::writeVolume) and
// as the Mesher takes it (ImageStorage::makeMesh0).

#include "quorel/tree.h"
#include "scan/store/cube_geometry.h"

// {"eventType" 0x1001, "dataX" 256, "dataY" 256, "bp" {"imageThick",
// "rfov_mm" 256, "fx", "fy", "fz" = cube size / 256}, "mesh_iters"} always,
// so the mesh is in board cells whatever the configuration holds; then
// "mesh_thresh", "mesh_intes" and "mesh_line" from "mesh"/<key>/"value" of
// the configuration, each on its own: a missing or non-float key is
// reported on diag() and left out (the Mesher's default applies).
// "mesh_iters" is 1 unless the configuration has "mesh"/"mesh_iters", whose
// value is truncated and limited to 0 .. 1000.
pnt mesherHeader(const CubePlacement& cube);

// {"eventType" 0x1001, "dataX" 256, "dataY" 256, "bp" {"imageThick" = cube
// height / width, "rfov_mm" 256}}: the header of a saved volume stream.
pnt volumeStreamHeader(const CubePlacement& cube);
