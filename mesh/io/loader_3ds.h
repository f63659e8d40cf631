#pragma once
// .3ds import: every triangle-mesh object becomes a mesh map, in file
// order, with "name", "ftm" (tFloat 16 x 1: the mesh matrix row by row,
// rows 0..2 the axes and row 3 the origin, column 3 = 0, 0, 0, 1; identity
// when the file has none), "vert" (tFloat 3 x N) and "verti" (tInt 3 x M).
// Materials, texture coordinates, cameras, lights and key frames are
// ignored; nothing is scaled or transformed.
//
// The chunks are read here rather than by lib3ds 1.3, whose parser trusts
// the sizes and counts of the file: every chunk must lie inside its parent,
// every count inside its chunk, and each array appears once per mesh.

#include <string>

#include "quorel/tree.h"

namespace quorel {

// Largest .3ds file read (it is read whole): meshes of at most 65535
// vertices each never come near it.
inline constexpr long long kMax3dsFileBytes = 1LL << 28;

class Loader3ds {
 public:
  explicit Loader3ds(std::string fileName) : fileName_(std::move(fileName)) {}

  // Adds "name" "ROOT" and (when the file has meshes) "meshes" to `root`,
  // which must hold a map. Returns 1. Raises, leaving `root` unchanged:
  // "***ERROR***\nFile don't exist: <path>\n" when the file cannot be
  // opened, "***ERROR***\nLoading file failed: <path> is not a regular
  // file\n" (or "is larger than kMax3dsFileBytes bytes"), "***ERROR***\n
  // Loading file failed: \n" when the chunks are malformed, a message naming
  // the mesh when a face index lies past its vertices.
  int load(pnt& root) const;

  // The same from .3ds bytes already in memory.
  static int loadBytes(const std::string& bytes, pnt& root);

 private:
  std::string fileName_;
};

}  // namespace quorel
