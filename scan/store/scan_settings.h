#pragma once
// What the scan takes from the configuration, typed. The application reads
// its tree into these once (and again when a slider moves) and hands them
// down; nothing in the scan looks a key up. The defaults are the built-in
// configuration's values.

#include <cstdint>
#include <optional>

#include "scan/store/cube_geometry.h"

namespace quorel {

// The Mesher's settings; a missing one is left out of the Mesher's header so
// that its own default applies.
struct MesherSettings {
  std::optional<float> threshold = 220.0f;   // "mesh_thresh"
  std::optional<float> intensity = 2200.0f;  // "mesh_intes"
  std::optional<float> lineLength = 100.0f;  // "mesh_line"
  int32_t hullPasses = 1;                    // "mesh_iters", 0..1000
};

// The debug display of the volume slices: sample x scale / the slice scale
// + offset, in red.
struct SliceDisplay {
  float scale = 1.0f;
  float offset = 0.0f;
};

// The grey scaling of the camera view: 16-bit samples stretched by 65535 /
// range about level.
struct CameraViewLevels {
  int32_t range = 256;
  int32_t level = 128;
};

// How the surface is made: from the volume's edges alone, or from the edges
// bounded and completed by the hull carved through the printed page
// (hull_surface.h).
enum class SurfaceMethod { Edges, EdgesWithCarving };

// The cube's edge, board cells. Below half a cell a voxel is under a
// hundredth of a millimetre, far finer than any camera that sees the whole
// page resolves; above 32 cells (61 cm on the printed page) the cube is
// larger than anything that stands on a page and reaches the camera.
inline constexpr float kLeastCubeSize = 0.5f, kMostCubeSize = 32.0f;
inline constexpr const char* kCubeSizeRule = "the cube's edge: a number of 0.5 to 32 board cells";
inline bool validCubeSize(float size) { return size >= kLeastCubeSize && size <= kMostCubeSize; }

// The Mesher's threshold is a volume sample above the zero level (32768),
// so it lies in 0 .. 32767; 0 itself would take every voxel any frame saw.
inline constexpr float kMostMeshThreshold = 32767.0f;
inline constexpr const char* kMeshThresholdRule = "the Mesher's threshold: a number above 0 up to 32767";
inline bool validMeshThreshold(float threshold) { return threshold > 0 && threshold <= kMostMeshThreshold; }

struct ScanSettings {
  float cubeSize = CubePlacement{}.sizeX;  // the volume's edge, board cells
  BoardSize board;                         // the printed board's inner corners
  MesherSettings mesher;
  SurfaceMethod surface = SurfaceMethod::EdgesWithCarving;  // "mesh"/"mesh_carve": 0 edges, otherwise carving
  bool showPageMask = false;                                // "image"/"show_mask": the frame's page mask over the camera view
  std::optional<SliceDisplay> slices;  // slices are drawn only when configured
  CameraViewLevels levels;
};

}  // namespace quorel
