#pragma once
// What the surface stage takes from the settings: the Mesher's settings and
// the method that makes the surface.

#include <cstdint>
#include <optional>

namespace quorel {

// The Mesher's settings; a missing one is left out of the Mesher's header so
// that its own default applies.
struct MesherSettings {
  std::optional<float> threshold = 220.0f;   // "mesh_thresh"
  std::optional<float> intensity = 2200.0f;  // "mesh_intes"
  std::optional<float> lineLength = 100.0f;  // "mesh_line"
  int32_t hullPasses = 1;                    // "mesh_iters", 0..1000
};

// The Mesher's threshold is a volume sample above the zero level (32768),
// so it lies in 0 .. 32767; 0 itself would take every voxel any frame saw.
inline constexpr float kMostMeshThreshold = 32767.0f;
inline constexpr const char* kMeshThresholdRule = "the Mesher's threshold: a number above 0 up to 32767";
inline bool validMeshThreshold(float threshold) { return threshold > 0 && threshold <= kMostMeshThreshold; }

// How the surface is made: from the volume's edges alone; from the edges
// bounded by the hull carved through the printed page, its holes filled by
// the hull's own surface (scan/fusion/hull_surface.h), the page told by its grey or by
// the evidence of its pattern (carving_evidence.h); or as the edges with
// their holes filled, where an edge shell's peak supports it, from the
// surface fused of the hull carved by that evidence and the edges
// (scan/fusion/fused_volume.h).
enum class SurfaceMethod { Edges, EdgesWithCarving, Evidence, Fusion };

}  // namespace quorel
