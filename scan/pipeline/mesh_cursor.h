#pragma once
// Where a mesh making pass stands, so that the pass can run in bounded
// pieces between the turns of a window's event loop: the volume's slices
// read back into a new Mesher a few at a time, the Mesher's mesh, the hull
// carved a frame at a time and refined a few frames at a time (when the
// pass carves one), the hull's surface and the mesh bounded by it a part at
// a time (or, for a fused surface, the volume's edges kept on the hull's
// grid beside the Mesher's mesh, and the fused surface a part at a time,
// fused_surfacing.h, which fills the Mesher's mesh's holes where an edge
// shell's peak supports it, the Mesher's mesh kept whole), the normals,
// the texture image a frame at a
// time, the texture coordinates. Every piece runs on the thread that owns
// the GL context. The pieces run one after the other in one call or
// between other work make the same mesh.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "mesh/triangle_mesh.h"
#include "quorel/chain.h"
#include "quorel/tree.h"
#include "scan/carve/carved_hull.h"
#include "scan/frames/cube_geometry.h"
#include "scan/frames/stream_checks.h"
#include "scan/fusion/edge_grid.h"
#include "scan/fusion/fused_surfacing.h"
#include "scan/fusion/hull_bound.h"
#include "scan/fusion/hull_surface.h"
#include "scan/surface/surface_options.h"
#include "scan/texture/mesh_texturing.h"

namespace quorel {

class VolumeBuilder;
struct TextureSource;

// The slices one piece reads back, the frames one piece carves with, and
// those one piece refines the hull with.
inline constexpr int32_t kSlicesPerPiece = 16;
inline constexpr int32_t kCarvingFramesPerPiece = 1;
inline constexpr int32_t kRefiningFramesPerPiece = 4;
// The frames a fused surface's hull is carved with, at most.
inline constexpr std::size_t kFusedCarvingFrames = 24;

// Carves `hull` with the stored frames of `indices`, in their order.
// Carving with a list in parts, one part after the other, leaves the same
// hull as carving with the whole list at once.
void carveFrames(CarvedHull& hull, const std::vector<StoredFrame>& frames, const std::vector<int32_t>& indices,
                 const StreamShape& shape);

class MeshCursor {
 public:
  // The hull of the pass: none (the edges alone), or one the cursor carves
  // in the volume's cube from every binned frame of the texture source
  // once the Mesher has made its mesh (a Mesher that fails costs no
  // carving).
  enum class Hull { None, Carve };

  // Sends the Mesher's header (mesherHeader): raises its errors. `volume`
  // must stay as it is and the texture source's frames must outlive the
  // cursor; its bins are copied, so frames binned later change nothing.
  // At a debug level other than 0 the Mesher's own mesh is written as
  // "debug.obj" in `debugFolder` (empty: the working folder).
  MeshCursor(VolumeBuilder& volume, const MesherSettings& settings, const TextureSource& texture, Hull hull,
             const std::filesystem::path& debugFolder = {});
  ~MeshCursor();
  MeshCursor(const MeshCursor&) = delete;
  MeshCursor& operator=(const MeshCursor&) = delete;

  // Does the next piece of the pass; answers true while pieces remain.
  // Raises the tree's and GL errors, and "[meshes] not found" when the
  // Mesher made no mesh; a failed end of the Mesher ("error create mesh")
  // ends the pass without a mesh instead.
  bool advance();

  bool done() const { return at_ == plan_.size(); }
  // Done with a mesh, and the mesh.
  bool made() const { return done() && !failed_; }
  const TriangleMesh& result() const { return mesh_; }
  TriangleMesh takeResult() { return std::move(mesh_); }
  // The pieces done of all the pass's pieces, 0 to 1.
  float fraction() const;
  int32_t piecesDone() const { return piecesDone_; }

 private:
  // The steps a pass may take, and the plan of this pass: the steps it
  // takes in their order, each with the pieces it is expected to take.
  enum class Step { Slices, Surface, Carving, Refining, HullSurface, Bounding, Fusing, Normals, TextureImage, TextureMap };
  struct PlannedStep {
    Step step;
    int32_t pieces;
  };
  void plan();
  // On to the plan's next step; finish ends the pass where it stands.
  void nextStep() { ++at_; }
  void finish() { at_ = plan_.size(); }

  void readSlices();
  void endMesher();
  void carveSome();
  void refineSome();
  void surfaceHull();
  void bound();
  void fuse();
  void prepareTexture();
  void fillTexture();
  void mapToTexture();
  const CarvedHull* hull() const { return carving_.get(); }

  VolumeBuilder& volume_;
  const std::vector<StoredFrame>& frames_;
  AngleBins bins_;
  StreamShape shape_;
  int32_t lastBin_;
  std::filesystem::path debugObj_;
  std::unique_ptr<cChain> mesher_;
  pnt made_;  // the Mesher's end message, until the Mesher has ended
  TriangleMesh mesh_;  // the mesh made, then reworked step by step
  std::unique_ptr<CarvedHull> carving_;  // the hull carved here
  std::vector<int32_t> toCarve_;         // its frames, in bin order
  std::size_t carvedUpTo_ = 0;
  int32_t refinePieces_ = 0;  // pieces of the refinement done
  std::unique_ptr<HullSurfacing> surfacing_;  // the hull's surface under way
  TriangleMesh hullSurface_;            // the hull's own surface, which fills the mesh's holes
  std::unique_ptr<HullBounding> bounding_;  // the mesh bounded by the hull, under way
  bool fused_ = false;                  // the surface fused from the hull and the edges
  float edgeThreshold_ = 0;             // the edge sum that is surface evidence (the Mesher's threshold)
  std::unique_ptr<EdgeGrid> edges_;     // the volume's edges on the hull's grid, when fused
  std::unique_ptr<FusedSurfacing> fusing_;  // the fused surface under way
  std::vector<int32_t> textureFrames_;  // the frames the texture is taken from
  std::vector<TextureCamera> cameras_;  // and their cameras
  std::unique_ptr<MeshTexturing> texturing_;  // the texture under way
  std::vector<PlannedStep> plan_;
  std::size_t at_ = 0;  // the plan's step under way
  int32_t nextSlice_ = 0;
  int32_t piecesDone_ = 0;
  int32_t pieceCount_ = 0;
  bool failed_ = false;
};

}  // namespace quorel
