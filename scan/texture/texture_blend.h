#pragma once
// The mesh's colour blended from many camera frames, texel by texel, into
// an atlas (texture_atlas.h): every surface point takes its colour from the
// frames that see it most squarely, so the borders between frames leave no
// strip of another colour.
//
// The rule. A frame's weight at a vertex is |cos|^kSquareness of the angle
// between the vertex normal and the ray to the camera, and 0 where the
// frame does not see the vertex (beyond the frame, or another part of the
// mesh nearer at its pixel: view_depth.h). Each vertex keeps its
// kBlendedViews heaviest frames, less the weight of the next one, so a
// frame's weight falls to 0 before it leaves a vertex's list and no weight
// jumps between neighbouring vertices. A texel's point on its triangle
// takes the corners' weights interpolated, drops the frames that do not see
// that point itself, and mixes the colours those frames show at it (lens
// included: lens_model.h; sharpened: sharpenedColour) by agreement: a frame
// whose colour there lies far from the frames' robust centre loses its
// weight (colour_agreement.h), so a frame that sees the page past the
// object's rim, or another part of it, does not paint the point. A point no
// frame sees takes the colour the frame farthest out on its surface's
// outward side shows there. Which side is outward is learnt from the
// frames: the normals point inward (as the Mesher's do) when at most
// vertices they point away from the frame that sees the vertex best; so a
// surface may wind its triangles either way, as long as all alike.
//
// Mesh coordinates are board cells from the cube's corner, as the Mesher's
// (texture_mapping.h); the texture image keeps the shape of the stacked
// frames' image: (c W) x (n H) floats, c = 4 (RGBA) for YUYV frames, else 1.

#include <Imath/ImathVec.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "geometry/lens_model.h"
#include "quorel/tree.h"
#include "scan/texture/texture_atlas.h"
#include "scan/texture/texture_mapping.h"
#include "scan/texture/view_depth.h"

namespace quorel {

// Frames kept at each vertex: three to blend and a fourth to vote where they disagree.
inline constexpr int kBlendedViews = 4;
inline constexpr double kSquareness = 2;  // power of the cosine in a frame's weight

// One frame the colour is taken from: its camera for the mesh, its lens
// (corrected to raw pixels), and its W x H samples (YUYV pairs or luma +
// 32768), which must outlive the blend.
struct BlendView {
  TextureCamera camera;
  LensModel lens;
  std::span<const uint16_t> samples;
};

// The frame's colour at raw pixel position `raw` (pixel (i, j) centred on
// (i, j), as the camera model and the detected corners place it),
// bilinear between pixel centres, clamped into the frame (a position
// that is not finite reads pixel (0, 0)): RGBA for YUYV samples (yuyvTexel), else the grey texel in the
// first channel.
std::array<float, 4> frameColour(std::span<const uint16_t> samples, int32_t width, int32_t height, bool yuyv,
                                 const Imath::V2d& raw);
// frameColour with the blur of the frame's pixels and of the bilinear
// reading taken back (an unsharp mask a pixel wide), each channel kept
// within the range frameColour gives at `raw` and a pixel to each side.
std::array<float, 4> sharpenedColour(std::span<const uint16_t> samples, int32_t width, int32_t height, bool yuyv,
                                     const Imath::V2d& raw);

class TextureBlend {
 public:
  // The work is done in kPieces calls of step().
  static constexpr int32_t kPieces = 8;

  // `vertices` (3 x N floats), `triangles` (3 x T indices below N) and
  // `normals` (3 x N, any length, all inward or all outward) of the mesh; `views` of W x H
  // frames; `tolerance`: how far behind the nearest surface at its pixel a
  // point still counts as seen (mesh units). The spans must outlive the
  // blend. `atlas` must hold T cells.
  TextureBlend(std::span<const float> vertices, std::span<const int32_t> triangles, std::span<const float> normals,
               std::vector<BlendView> views, int32_t width, int32_t height, bool yuyv, const TextureAtlas& atlas,
               double tolerance);
  ~TextureBlend();

  // The next piece: the frames' depth, the vertices' weights, the texels.
  // True while pieces remain.
  bool step();

  // After the last piece: the texture image and, per corner of every
  // triangle (3 x 3T), its texel position and the normalised depth (Z / W
  // + 1) / 2 in the frame weighing most at that corner (0 where none sees it).
  const cArray& image() const { return image_; }
  const cArray& coordinates() const { return coordinates_; }

 private:
  struct VertexViews;
  void depthsOf(std::size_t from, std::size_t to);
  void weighVertices();
  std::array<float, 4> unseenColour(const Imath::V3d& point, const Imath::V3d& inward) const;
  void paintTriangles(int32_t from, int32_t to);
  void paintTriangle(int32_t t);
  Imath::V3d vertex(int32_t v) const;

  std::span<const float> vertices_;
  std::span<const int32_t> triangles_;
  std::span<const float> normals_;
  std::vector<BlendView> views_;
  int32_t width_, height_;
  bool yuyv_;
  TextureAtlas atlas_;
  double tolerance_;
  std::vector<std::unique_ptr<ViewDepth>> depths_;
  std::vector<VertexViews> weights_;
  double inwardSign_ = 1;  // -1 where the mesh's normals point outward
  cArray image_;
  cArray coordinates_;
  int32_t piece_ = 0;
};

}  // namespace quorel
