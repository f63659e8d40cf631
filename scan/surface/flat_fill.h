#pragma once
// The hull's fill over a wide flat face. Few cameras look along such a face,
// so carving leaves it bulging out where none sees past it (a box's wide
// sides at mid-height stand about a voxel out, its rims hug the face). The
// hull still holds the object, and where cameras do look past the face the
// hull hugs it: a fill part that is flat and wide moves in onto the plane
// where most of its points lie, under the bulge (and over the few dents
// carved too deep).
//
// Coordinates are the mesh's (board cells from the cube's corner).

#include <Imath/ImathVec.h>

#include <cstdint>
#include <vector>

namespace quorel {

// Degrees between neighbouring triangles' normals within which they
// belong to one face.
inline constexpr double kFaceJoinDegrees = 15;
// Hull voxels: the spread of a face's points along both of its widths
// (their standard deviation) that a part needs to count as wide; a patch of
// a curved surface that small looks flat.
inline constexpr double kLeastFaceSpread = 5;
// Hull voxels: the depth band about which most of a face's points lie
// where the hull hugs it (its floor). The bulge tilts a plane fitted to all
// points; fitted again to the floor's points, kFloorRounds times, the plane
// turns onto the floor (each round turns it part of the way).
inline constexpr double kOnPlane = 0.5;
inline constexpr int kFloorRounds = 8;
// Hull voxels out of the floor within which all but kFlatOutliers of a
// face's points stand for it to count as flat: a box's bulge stands less
// than a voxel out, while a curved surface that far off a plane stays as
// the hull put it.
inline constexpr double kFlatTolerance = 1.0;
inline constexpr double kFlatOutliers = 0.05;

// Moves the vertices of `at` that belong to wide flat parts of
// `triangles` (three indices into `at` each, facing inward) in onto their
// plane, never out. `voxel` is the hull voxel's side.
void flattenFaces(std::vector<Imath::V3d>& at, const std::vector<int32_t>& triangles, double voxel);

}  // namespace quorel
