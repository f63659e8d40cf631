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
// (hull_surface.h): the page told by its grey, or by the evidence of its
// pattern (carving_evidence.h).
enum class SurfaceMethod { Edges, EdgesWithCarving, Evidence };

struct ScanSettings {
  float cubeSize = CubePlacement{}.sizeX;  // the volume's edge, board cells
  BoardSize board;                         // the printed board's inner corners
  MesherSettings mesher;
  SurfaceMethod surface = SurfaceMethod::Evidence;  // "mesh"/"mesh_carve": 0 edges, otherwise carving
  bool showPageMask = false;                                // "image"/"show_mask": the frame's page mask over the camera view
  std::optional<SliceDisplay> slices;  // slices are drawn only when configured
  CameraViewLevels levels;
};

}  // namespace quorel
