#pragma once
// The mesh making pass: the volume slices, read back one at a time, go to a
// new Mesher as 16-bit frames; its first mesh is then textured from eight
// stored camera frames (texture_mapping.h). The new result replaces the old
// one only when it is whole, so a failed or cancelled pass leaves the mesh
// that was shown. The pass runs in steps; however it is cut, it makes the
// same mesh.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mesh/triangle_mesh.h"
#include "quorel/tree.h"
#include "scan/carve/carved_hull.h"
#include "scan/frames/cube_geometry.h"
#include "scan/frames/stored_frame.h"
#include "scan/frames/stream_checks.h"
#include "scan/surface/surface_options.h"

namespace quorel {

class VolumeBuilder;
class CarvedHull;
class MeshCursor;

// The header of the Mesher's stream: the volume stream's header with the
// sample spacing ("bp"/"fx", "fy", "fz": cube size / 256, board cells), the
// settings that are set ("mesh_thresh", "mesh_intes", "mesh_line") and
// "mesh_iters".
pnt mesherHeader(const CubePlacement& cube, const MesherSettings& settings);

// The frames the texture is taken from: the stored frames of the stream,
// its angle bins, the frame shape and the bin last shown.
// The printed board and how a hull carved from them tells the page ride along.
struct TextureSource {
  const std::vector<StoredFrame>& frames;
  const AngleBins& bins;
  StreamShape shape;
  int32_t lastBin = 0;
  BoardSize board;
  PageEvidence evidence = PageEvidence::Grey;
  // With a hull: one surface fused from the hull and the edges
  // (fused_surfacing.h) instead of the Mesher's bounded by the hull.
  bool fused = false;
};

// How a pass in steps stands after a step.
enum class MeshStep { More, Made, Failed };

class MeshPass {
 public:
  MeshPass();
  ~MeshPass();

  // The pass in steps (mesh_cursor.h), so that a window can answer in
  // between: the volume through a new Mesher, its first mesh bounded by
  // the hull the binned frames carve when `carve` is set and its holes
  // filled by the hull's surface (hull_surface.h), then textured from `texture`; "debug.obj" (the
  // Mesher's own mesh) in `debugFolder` (empty: the working folder) at a
  // debug level other than 0. begin starts it (a pass under way is dropped; false when the
  // Mesher refuses its header: the message and " mess"); each step does
  // `maxPieces` pieces (at least one) and says whether pieces remain or how
  // the pass ended: result() changes only when it ends with a mesh. A
  // failed end of the Mesher ("error create mesh"), no mesh, tree or GL
  // errors (the message and " mess") end it as Failed and result() keeps
  // the previous mesh. The volume and the texture source's frames must
  // stay as they are while the pass runs. cancel drops the pass: result()
  // stays as it was. Progress goes to progressTitle("Making mesh...") and
  // progressValue.
  bool begin(VolumeBuilder& volume, const MesherSettings& settings, const TextureSource& texture, bool carve,
             const std::filesystem::path& debugFolder = {});
  MeshStep step(int32_t maxPieces);
  void cancel();
  bool running() const { return cursor_ != nullptr; }
  // The part of the pass under way done, 0 to 1, and its pieces done (0
  // without one).
  float fraction() const;
  int32_t piecesDone() const;

  // The mesh made last, empty before; each pass that makes one puts a new
  // one in its place, which sharedResult tells apart from the old.
  const TriangleMesh& result() const { return *result_; }
  std::shared_ptr<const TriangleMesh> sharedResult() const { return result_; }
  // The result as one record (meshRoot; an empty map before a mesh is
  // made); raises "write error" and the writer's tree errors, a failed save
  // leaves the old file.
  void save(const std::string& fileName) const;

 private:
  std::shared_ptr<const TriangleMesh> result_;
  std::unique_ptr<MeshCursor> cursor_;  // the pass under way
};

}  // namespace quorel
