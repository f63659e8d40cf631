#pragma once
// The texture step of the mesh pass, in pieces: the mesh's colour blended
// from the binned frames into an atlas (texture_blend.h); or, when the
// image cannot give every triangle a texel of its own, the chosen frames
// stacked into the image and every triangle mapped into one of them
// (texture_mapping.h). Either way the image keeps its shape: (c W) x (n H)
// floats, c = 4 for YUYV frames, else 1, n the chosen frames' count.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "mesh/triangle_mesh.h"
#include "quorel/tree.h"
#include "scan/frames/cube_geometry.h"
#include "scan/frames/stored_frame.h"
#include "scan/frames/stream_checks.h"
#include "scan/texture/texture_blend.h"
#include "scan/texture/texture_mapping.h"

namespace quorel {

// Frames the colour is blended from, spread round the angle bins.
inline constexpr int32_t kBlendFrames = 32;

// For s = 0 .. count - 1, the first frame of the first bin holding one at
// or after bin s 256 / count (walking forward and wrapping), each frame
// once, in that order. Empty when no bin holds a frame.
std::vector<int32_t> blendFrames(const AngleBins& bins, int32_t count);

class MeshTexturing {
 public:
  // The pieces step() does.
  static constexpr int32_t kPieces = TextureBlend::kPieces;

  // `mesh`: the Mesher's mesh with "norm" accumulated (checked:
  // checkMeshToTexture's errors); `chosen` the frames chooseTextureFrames
  // chose (not empty) and `cameras` theirs; `frames` every stored frame,
  // each "detection" and "data" of `shape` (the store checks them), which
  // must outlive this; `cube` the volume's and `voxel` its voxel's edge in
  // mesh units. The mesh must stay unchanged until apply().
  MeshTexturing(const TriangleMesh& mesh, const std::vector<StoredFrame>& frames, const AngleBins& bins,
                std::span<const int32_t> chosen,
                std::span<const TextureCamera> cameras, const StreamShape& shape, const CubePlacement& cube,
                double voxel);
  ~MeshTexturing();
  MeshTexturing(const MeshTexturing&) = delete;
  MeshTexturing& operator=(const MeshTexturing&) = delete;

  // The next piece (at most kPieces); true while pieces remain.
  bool step();
  // After the pieces: the mesh's corners un-shared, with their texture
  // coordinates, and its texture (4 channels for YUYV frames, else 1).
  void apply(TriangleMesh& mesh);

 private:
  const std::vector<StoredFrame>& frames_;
  std::vector<int32_t> chosen_;
  std::vector<TextureCamera> cameras_;
  StreamShape shape_;
  std::unique_ptr<TextureBlend> blend_;  // null: the stacked frames
  cArray stacked_;
  int32_t piece_ = 0;
};

}  // namespace quorel
