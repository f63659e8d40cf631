#pragma once
// The mesh making pass: the volume slices, read back one at a time, go to a
// new Mesher as 16-bit frames; its first mesh is then textured from eight
// stored camera frames (texture_mapping.h). The new result replaces the old
// one only when it is whole, so a failed pass leaves the mesh that was
// shown.

#include <cstdint>
#include <string>
#include <vector>

#include "quorel/tree.h"
#include "scan/store/cube_geometry.h"
#include "scan/store/scan_settings.h"
#include "scan/store/stream_checks.h"

namespace quorel {

class VolumeBuilder;
class CarvedHull;

// The header of the Mesher's stream: the volume stream's header with the
// sample spacing ("bp"/"fx", "fy", "fz": cube size / 256, board cells), the
// settings that are set ("mesh_thresh", "mesh_intes", "mesh_line") and
// "mesh_iters".
pnt mesherHeader(const CubePlacement& cube, const MesherSettings& settings);

// The volume stream's header: {"eventType" 0x1001, "dataX" 256, "dataY"
// 256, "bp" {"imageThick" sizeZ / sizeX, "rfov_mm" 256}}.
pnt volumeStreamHeader(const CubePlacement& cube);

// The frames the texture is taken from: the stored frames of the stream,
// its angle bins, the frame shape and the bin last shown.
struct TextureSource {
  const std::vector<pnt>& frames;
  const AngleBins& bins;
  StreamShape shape;
  int32_t lastBin = 0;
};

class MeshPass {
 public:
  MeshPass();

  // The volume through a new Mesher, its first mesh bounded and completed
  // by `hull` when there is one (hull_surface.h), then textured from
  // `texture`; "debug.obj" (the Mesher's own mesh) in the working directory
  // at a debug level other than 0. True when the new mesh is in result(); on failure (the Mesher's
  // end fails: "error create mesh"; no mesh; tree or GL errors: the message
  // and " mess") it prints the reason and result() keeps the previous mesh.
  bool make(VolumeBuilder& volume, const MesherSettings& settings, const TextureSource& texture,
            const CarvedHull* hull = nullptr);

  // The result tree (the made mesh under "meshes"), an empty map before.
  const pnt& result() const { return result_; }
  // The result tree as one record; raises "write error" and the writer's
  // tree errors, a failed save leaves the old file.
  void save(const std::string& fileName) const;

 private:
  pnt result_;
};

}  // namespace quorel
