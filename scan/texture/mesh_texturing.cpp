/*
 * MeshTexturing takes up to kBlendFrames frames spread over the angle bins and builds a
 * TextureBlend when atlasFor can give each triangle a cell. Otherwise it blanks an image for the
 * chosen frames stacked. step() then does one of kPieces pieces, and apply() writes the
 * coordinates and texture into the mesh.
 */
#include "scan/texture/mesh_texturing.h"

#include <algorithm>
#include <cassert>

#include "detect/detection.h"
#include "mesh/triangle_mesh_tree.h"

namespace quorel {

namespace {

// A point this far behind the nearest surface at its pixel is still seen:
// the mesh is drawn at pixel centres, and a voxel or two is the mesh's own
// roughness.
constexpr double kSeenWithinVoxels = 2.0;

std::span<const uint16_t> samplesOf(const pnt& frame) {
  const cArray& data = frame.child("data").rCa();
  return {data.as<uint16_t>(), static_cast<std::size_t>(data.count())};
}

}  // namespace

std::vector<int32_t> blendFrames(const AngleBins& bins, int32_t count) {
  std::vector<int32_t> chosen;
  if (bins.usedBins() == 0) return chosen;
  for (int32_t s = 0; s < count; ++s) {
    // With 256 bins and count 32, slot s = 3 starts at bin 24. The walk over empty bins ends
    // because usedBins showed that some bin holds a frame.
    int32_t b = s * kAngleBinCount / count;
    while (bins[b].empty()) b = (b + 1) % kAngleBinCount;
    // Two slots that reach the same frame add it once, so fewer than count frames can return.
    if (std::find(chosen.begin(), chosen.end(), bins[b].front()) == chosen.end()) chosen.push_back(bins[b].front());
  }
  return chosen;
}

MeshTexturing::MeshTexturing(const TriangleMesh& mesh, const std::vector<StoredFrame>& frames, const AngleBins& bins,
                             std::span<const int32_t> chosen, std::span<const TextureCamera> cameras,
                             const StreamShape& shape, const CubePlacement& cube, double voxel)
    : frames_(frames), chosen_(chosen.begin(), chosen.end()), cameras_(cameras.begin(), cameras.end()), shape_(shape) {
  checkMeshToTexture(mesh);
  const auto height = static_cast<int32_t>(chosen.size()) * shape.height;
  const std::optional<TextureAtlas> atlas = atlasFor(static_cast<int32_t>(mesh.triangles.size()), shape.width, height);
  // Too few texels for one cell per triangle: blend_ stays null, so step() and apply() take the
  // stacked path.
  if (!atlas) {
    blankTextureImage(stacked_, static_cast<int32_t>(chosen.size()), shape.width, shape.height, shape.yuyv);
    return;
  }
  std::vector<BlendView> views;
  // The blend uses its own spread of frames from the bins; `chosen` only sets the image's height.
  for (const int32_t f : blendFrames(bins, kBlendFrames)) {
    const StoredFrame& frame = frames.at(static_cast<std::size_t>(f));
    views.push_back({textureCamera(shape.width, shape.height, frame.pose, cube),
                     LensModel::ofPose(frame.pose, shape.width), samplesOf(frame.message)});
  }
  blend_ = std::make_unique<TextureBlend>(flatFloats(mesh.vertices), flatCorners(mesh.triangles),
                                          flatFloats(mesh.normals), std::move(views), shape.width, shape.height,
                                          shape.yuyv, *atlas, kSeenWithinVoxels * voxel);
}

MeshTexturing::~MeshTexturing() = default;

bool MeshTexturing::step() {
  assert(piece_ < kPieces);
  if (blend_) {
    blend_->step();
  } else {
    // The stacked frames, spread over the pieces.
    const std::size_t n = chosen_.size(), piece = static_cast<std::size_t>(piece_);
    // Piece p covers frames n·p/kPieces up to n·(p+1)/kPieces. With 4 pieces and n = 5, that gives
    // 0, 1, 2 and then 3 and 4, each frame once.
    for (std::size_t k = n * piece / kPieces; k < n * (piece + 1) / kPieces; ++k)
      fillTextureBlock(stacked_, static_cast<int32_t>(k), frames_.at(static_cast<std::size_t>(chosen_[k])).message,
                       shape_.width, shape_.height, shape_.yuyv);
  }
  // The increment comes before the comparison, so the last piece returns false. The assertion
  // forbids a further call.
  return ++piece_ < kPieces;
}

void MeshTexturing::apply(TriangleMesh& mesh) {
  const int32_t channels = shape_.yuyv ? 4 : 1;
  if (blend_) {
    replaceMeshCorners(mesh, triplesOf(blend_->coordinates()));
    mesh.texture = textureOf(blend_->image(), channels);
  } else {
    mapTexture(mesh, cameras_, shape_.height);
    mesh.texture = textureOf(stacked_, channels);
  }
}

}  // namespace quorel
