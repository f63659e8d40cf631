#pragma once
// Texturing a mesh from the stored camera frames: eight frames are chosen
// around the angle bins, stacked into one texture image, and every triangle
// is given one of their cameras by its normal; its corners are projected
// into that frame with the frame's pose (no lens correction).
//
// Mesh coordinates are board cells measured from the cube's corner (the
// volume voxel times cube size / 256). Texture coordinates are texels of the
// stacked image: column, row (frame k occupies rows k H .. k H + H - 1), and
// the normalised depth (Z / W + 1) / 2.

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "geometry/pose_matrix.h"
#include "mesh/triangle_mesh.h"
#include "quorel/tree.h"
#include "scan/frames/cube_geometry.h"

namespace quorel {

inline constexpr int32_t kTextureFrames = 8;  // frames stacked into the texture image

// The frames that texture the mesh: for s = 0, 32, .., 224 the first bin
// holding a frame at or after (s + lastBin) mod 256 (walking forward and
// wrapping), and one of its frames picked by `random`. Empty when no bin
// holds a frame. The generator is the caller's: a fixed seed gives the same
// choices every run, whoever else draws random numbers.
std::vector<int32_t> chooseTextureFrames(const AngleBins& bins, int32_t lastBin, std::minstd_rand& random);

// One pixel pair's worth of a YUYV frame: sample i holds the Y of pixel i in
// its low byte; the high bytes of the pair's samples hold U (even sample)
// and V (odd sample). RGBA 0..1, ITU-R BT.601, alpha 1.
std::array<float, 4> yuyvTexel(std::span<const uint16_t> samples, std::size_t i);
// A grey texel: (sample - 32768) / 255, not limited.
float greyTexel(uint16_t sample);

// The stacked texture image: tFloat (c W) x (n H) with c = 4 (RGBA) for
// YUYV frames, else 1, and n = chosen.size(); rows k H .. k H + H - 1 hold
// frame chosen[k]. Every chosen frame's "data" must hold W x H samples
// (the store checks frames on arrival); "[data] not found" otherwise.
cArray textureImage(const std::vector<pnt>& frames, std::span<const int32_t> chosen, int32_t width,
                    int32_t height, bool yuyv);
// The same image made a frame at a time, in place: `texture` becomes the
// image of `count` frames, all 0, then block k of it (rows k H .. k H + H
// - 1) is filled from `frame`, whose "data" must hold W x H samples.
void blankTextureImage(cArray& texture, int32_t count, int32_t width, int32_t height, bool yuyv);
void fillTextureBlock(cArray& texture, int32_t k, const pnt& frame, int32_t width, int32_t height, bool yuyv);

// A chosen frame's camera for the mesh: its pose model with the cube's
// corner translation but no cube scale, so it maps mesh coordinates to
// window pixels; and the camera position in mesh coordinates ((0, 0, 0)
// when the model-view is singular).
struct TextureCamera {
  PoseMatrix matrix;
  Imath::V3d position{0, 0, 0};
};
TextureCamera textureCamera(int32_t width, int32_t height, const CameraPose& pose, const CubePlacement& cube);

// The camera that textures a triangle of mean vertex normal `normal`: the
// one with the least normal . position, starting from 100 (the first of
// equal scores wins; 0 when none is below 100). The Mesher's triangles
// face inward (towards the view points it meshed from), so this picks the
// camera farthest out along the surface's outward side. On a scanned sphere
// every triangle that some camera sees gets a camera in front of it.
int32_t textureCameraFor(const Imath::V3d& normal, std::span<const TextureCamera> cameras);

// Raises "[norm] not found" / "[textc] not found" when the mesh has no
// normals or texture coordinates, and "texture mapping: bad mesh" when they
// do not fit (one of each per vertex, every triangle's indices below the
// vertex count).
void checkMeshToTexture(const TriangleMesh& mesh);

// Makes a checked mesh's triangles un-shared: the vertices become the three
// corners of every triangle (3T), the triangles 0 .. 3T - 1, the texture
// coordinates `coordinates` (3T, the corners' in that order); the normals
// go.
void replaceMeshCorners(TriangleMesh& mesh, std::vector<Imath::V3f> coordinates);

// Rewrites the mesh for texturing: the vertices become the three corners of
// every triangle, each its own vertex (3T), the triangles 0 .. 3T - 1, and
// the texture coordinates those of each corner in the camera
// textureCameraFor picks from the mean of the corners' normals, that
// camera's block of rows (k `height`) added. The normals go. Raises
// checkMeshToTexture's errors, and "texture mapping: bad mesh" without a
// camera (nothing is changed then).
void mapTexture(TriangleMesh& mesh, std::span<const TextureCamera> cameras, int32_t height);

}  // namespace quorel
