#pragma once
// What the scan takes from the configuration, typed: each stage's own
// options, gathered. The application reads its tree into these once (and
// again when a slider moves) and hands them down; the pipeline gives each
// stage its part, and nothing in the scan looks a key up. The defaults are
// the built-in configuration's values.

#include <optional>

#include "scan/frames/cube_geometry.h"
#include "scan/surface/surface_options.h"
#include "scan/view/view_options.h"

namespace quorel {

// The cube's edge, board cells. Below half a cell a voxel is under a
// hundredth of a millimetre, far finer than any camera that sees the whole
// page resolves; above 32 cells (61 cm on the printed page) the cube is
// larger than anything that stands on a page and reaches the camera.
inline constexpr float kLeastCubeSize = 0.5f, kMostCubeSize = 32.0f;
inline constexpr const char* kCubeSizeRule = "the cube's edge: a number of 0.5 to 32 board cells";
inline bool validCubeSize(float size) { return size >= kLeastCubeSize && size <= kMostCubeSize; }

struct ScanSettings {
  float cubeSize = CubePlacement{}.sizeX;  // the volume's edge, board cells
  BoardSize board;                         // the printed board's inner corners
  MesherSettings mesher;
  // "mesh"/"mesh_carve": 0 edges, 2 carving by the page's grey, 3 the
  // surface fused from the hull of evidence and the edges, otherwise
  // carving by evidence. Edges alone by default: no other method is yet
  // never worse than they are on every object of the synthetic set.
  SurfaceMethod surface = SurfaceMethod::Edges;
  bool showPageMask = false;                                // "image"/"show_mask": the frame's page mask over the camera view
  std::optional<SliceDisplay> slices;  // slices are drawn only when configured
  CameraViewLevels levels;
};

}  // namespace quorel
