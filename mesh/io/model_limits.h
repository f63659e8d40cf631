#pragma once
// How large a model file the readers take. The limit follows from the
// largest mesh and the bytes each format's writer spends on a triangle, so
// that whatever quorel writes it also reads back, while a file far beyond
// any mesh (or a size that would only feed a loop) is refused before it is
// parsed.

#include <cstdint>
#include <string>

#include "mesh/io/model_format.h"

namespace quorel {

// The largest mesh read: 16 Mi triangles (the scan's meshes hold well
// under a million; a 10-million-triangle mesh goes round trip).
inline constexpr uint64_t kMostModelTriangles = uint64_t{16} << 20;

// Bytes per triangle as the writers spend them on a mesh whose vertices
// are shared by about six triangles (half a vertex per triangle), text with
// room for numbers twice as long as the usual ones; 0 for the formats that
// keep their own limits (the tree, .3ds).
constexpr uint64_t bytesPerTriangle(ModelFormat format) {
  switch (format) {
    case ModelFormat::Stl: return 50;    // exactly: one record a triangle
    case ModelFormat::Ply: return 32;    // 13 of face record, half a vertex of 15
    case ModelFormat::Glb: return 48;    // 6 of indices, half a vertex of 32, padding
    case ModelFormat::Gltf: return 64;   // the same, base64 in the text
    case ModelFormat::Obj: return 128;   // about 48 as written
    case ModelFormat::X: return 96;      // about 43 as written
    default: return 0;
  }
}

// The largest file of the format: kMostModelTriangles at the bytes per
// triangle its writer spends and a MiB for headers, and never less than
// 256 MiB. A file the
// model names (an .mtl, a glTF buffer) has the same limit as the model.
constexpr uint64_t mostModelFileBytes(ModelFormat format) {
  const uint64_t scaled = bytesPerTriangle(format) * kMostModelTriangles + (uint64_t{1} << 20);  // and headers
  return scaled > (uint64_t{256} << 20) ? scaled : uint64_t{256} << 20;
}

// "256 MiB", "1.5 GiB": a limit as the messages give it.
std::string byteLimitText(uint64_t bytes);

}  // namespace quorel
