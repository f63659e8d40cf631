#pragma once
// Binary STL, read here rather than by the exchange library: the format is
// a fixed record a triangle, so it streams in one pass, and the library
// needs minutes and gigabytes for the ten-million-triangle meshes this
// program writes. Text STL stays with the library.

#include <cstdint>
#include <string>

#include "mesh/io/model_units.h"
#include "quorel/tree.h"

namespace quorel {

// Whether the file is a binary STL: 84 bytes of header and count, then
// exactly count records of 50 bytes.
bool isBinaryStl(const std::string& path);

// The model root of a binary STL: "name" "ROOT" and "meshes" with one mesh
// "stl" whose "vert" are the corners welded by exact position (first
// appearance order), in board cells (millimetres / units.cellMillimetres), and
// "verti" one row a record. The facet normals are dropped. Raises
// "<path>: <strerror>", "<path>: not a binary STL" or "<path>: no mesh found
// in it" (no record). The tree is not yet checked with validateModel.
pnt readBinaryStl(const std::string& path, const ModelUnits& units);

}  // namespace quorel
