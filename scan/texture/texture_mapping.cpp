/*
 * Textures a mesh from stored frames: chooseTextureFrames spreads its picks around the angle bins,
 * textureImage (or blankTextureImage, then fillTextureBlock per frame) stacks their converted
 * texels into one float image, and mapTexture gives each triangle the camera textureCameraFor
 * picks from its mean normal and projects the corners into that camera's block of rows.
 * replaceMeshCorners then unshares the vertices. checkMeshToTexture must pass first, since the
 * projection indexes vertices and normals by triangle corners without further checks.
 * textureCamera supplies the camera positions that textureCameraFor scores against.
 */
#include "scan/texture/texture_mapping.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <utility>

#include "mesh/geometry.h"
#include "mesh/colour_conversion.h"
#include "quorel/error.h"

namespace quorel {

namespace {

// Offset between successive starting bins, so the loop below makes one choice per kChoiceStep
// bins.
constexpr int32_t kChoiceStep = kAngleBinCount / kTextureFrames;  // 32 bins between the choices
constexpr float kGreyScale = 0.003921569f;                         // 1 / 255
constexpr int kRgba = 4;
// Only a camera scoring below this can be picked; when none does, textureCameraFor keeps camera 0.
constexpr double kNoScore = 100.0;  // a camera scores only below this

uint8_t lowByte(uint16_t sample) { return static_cast<uint8_t>(sample & 0xff); }
uint8_t highByte(uint16_t sample) { return static_cast<uint8_t>(sample >> 8); }

Imath::V3d vertexAt(const float* vertices, int32_t i) {
  const float* v = vertices + 3 * static_cast<std::ptrdiff_t>(i);
  return {v[0], v[1], v[2]};
}

}  // namespace

std::vector<int32_t> chooseTextureFrames(const AngleBins& bins, int32_t lastBin, std::minstd_rand& random) {
  std::vector<int32_t> chosen;
  if (bins.usedBins() == 0) return chosen;
  for (int32_t s = 0; s < kAngleBinCount; s += kChoiceStep) {
    // The double modulo keeps b within 0 .. kAngleBinCount - 1 even for a negative lastBin: with
    // 256 bins, s = 0 and lastBin = -3, -3 % 256 = -3, then +256 gives 253. The usedBins check
    // above is what the forward walk relies on to stop.
    int32_t b = ((s + lastBin) % kAngleBinCount + kAngleBinCount) % kAngleBinCount;
    while (bins[b].empty()) b = (b + 1) % kAngleBinCount;
    const std::vector<int32_t>& frames = bins[b];
    // Two offsets can walk forward onto the same bin past empty ones, so a frame may be chosen
    // more than once.
    chosen.push_back(frames[random() % frames.size()]);
  }
  return chosen;
}

std::array<float, 4> yuyvTexel(std::span<const uint16_t> samples, std::size_t i) {
  // Clearing bit 0 gives the pair's even sample: for i = 5, pair = 4, so U comes from sample 4 and
  // V from sample 5, while Y stays pixel 5's own.
  const std::size_t pair = i & ~std::size_t{1};
  assert(pair + 1 < samples.size());
  const float y = lowByte(samples[i]);
  const float u = highByte(samples[pair]);
  const float v = highByte(samples[pair + 1]);
  const Rgba rgb = yuvToRgb(y, v, u);
  return {rgb.r, rgb.g, rgb.b, 1.0f};
}

// For example, sample 33023 gives (33023 - 32768) / 255 = 1.0, and 32768 gives 0.
float greyTexel(uint16_t sample) { return (static_cast<float>(sample) - 32768.0f) * kGreyScale; }

cArray textureImage(const std::vector<pnt>& frames, std::span<const int32_t> chosen, int32_t width,
                    int32_t height, bool yuyv) {
  cArray texture;
  blankTextureImage(texture, static_cast<int32_t>(chosen.size()), width, height, yuyv);
  for (std::size_t k = 0; k < chosen.size(); ++k)
    fillTextureBlock(texture, static_cast<int32_t>(k), frames.at(static_cast<std::size_t>(chosen[k])), width, height,
                     yuyv);
  return texture;
}

void blankTextureImage(cArray& texture, int32_t count, int32_t width, int32_t height, bool yuyv) {
  const int32_t channels = yuyv ? kRgba : 1;
  texture.init(tFloat, channels * width, count * height, 1);
}

void fillTextureBlock(cArray& texture, int32_t k, const pnt& frame, int32_t width, int32_t height, bool yuyv) {
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::size_t channels = yuyv ? kRgba : 1;
  // Block k must end within the image, so k is below the count given to blankTextureImage.
  assert(k >= 0 && static_cast<int64_t>(pixels * channels) * (k + 1) <= texture.count());
  float* out = texture.as<float>() + pixels * channels * static_cast<std::size_t>(k);
  const cArray& data = frame.child("data").rCa();
  assert(data.type == tUshort && static_cast<std::size_t>(data.count()) == pixels);
  const std::span<const uint16_t> samples(data.as<uint16_t>(), pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    if (yuyv) {
      for (const float c : yuyvTexel(samples, i)) *out++ = c;
    } else {
      *out++ = greyTexel(samples[i]);
    }
  }
}

TextureCamera textureCamera(int32_t width, int32_t height, const CameraPose& pose, const CubePlacement& cube) {
  TextureCamera camera{PoseMatrix::forFrame(width, height, pose), {}};
  // Moves the model's origin to the cube's corner, the origin of mesh coordinates.
  camera.matrix.translate(cube.sizeX * -0.5f + cube.offsetX, cube.sizeY * -0.5f + cube.offsetY, 0);
  Matrix4 inverse;
  if (invertMatrix(camera.matrix.modelView(), inverse)) {
    // The inverse model-view carries the eye's origin into mesh coordinates, giving the camera's
    // position.
    const Vector4 c = transform(inverse, {0, 0, 0, 1});
    // Stored as floats, as the texture coordinates are.
    camera.position = Imath::V3d(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
  }
  return camera;
}

int32_t textureCameraFor(const Imath::V3d& normal, std::span<const TextureCamera> cameras) {
  double best = kNoScore;
  int32_t chosen = 0;
  for (std::size_t k = 0; k < cameras.size(); ++k) {
    const double score = normal.dot(cameras[k].position);
    // The strict comparison keeps the first of equal scores and ignores every score at or above
    // kNoScore.
    if (best > score) {
      best = score;
      chosen = static_cast<int32_t>(k);
    }
  }
  return chosen;
}

void checkMeshToTexture(const TriangleMesh& mesh) {
  if (mesh.normals.empty()) raiseError("[%s] not found", "norm");
  if (mesh.textureCoordinates.empty()) raiseError("[%s] not found", "textc");
  const auto n = static_cast<int64_t>(mesh.vertices.size());
  // Bounds the triangle count so that 3 T corner indices, built as 3 i in replaceMeshCorners, fit
  // in int32_t.
  const bool fits = static_cast<int64_t>(mesh.normals.size()) == n && mesh.triangles.size() <= (INT32_MAX / 3);
  if (!fits) raiseError("texture mapping: bad mesh");
  for (const int32_t corner : flatCorners(mesh.triangles))
    if (corner < 0 || corner >= n) raiseError("texture mapping: bad mesh");
}

void replaceMeshCorners(TriangleMesh& mesh, std::vector<Imath::V3f> coordinates) {
  std::vector<Imath::V3f> corners;
  corners.reserve(3 * mesh.triangles.size());
  // The corners are gathered before the loop below overwrites the triangles, because gathering
  // reads the old indices.
  for (const Triangle& t : mesh.triangles)
    for (const int32_t c : t) corners.push_back(mesh.vertices[static_cast<std::size_t>(c)]);
  for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
    const auto first = static_cast<int32_t>(3 * i);
    mesh.triangles[i] = {first, first + 1, first + 2};
  }
  mesh.vertices = std::move(corners);
  mesh.textureCoordinates = std::move(coordinates);
  mesh.normals.clear();
}

void mapTexture(TriangleMesh& mesh, std::span<const TextureCamera> cameras, int32_t height) {
  checkMeshToTexture(mesh);
  if (cameras.empty()) raiseError("texture mapping: bad mesh");
  const auto t = static_cast<int32_t>(mesh.triangles.size());
  // These pointers read the mesh's own storage; the new coordinates go to a separate vector, and
  // the mesh changes only in replaceMeshCorners at the end.
  const int32_t* triangles = flatCorners(mesh.triangles).data();
  const float* vertices = flatFloats(mesh.vertices).data();
  const float* normals = flatFloats(mesh.normals).data();
  std::vector<Imath::V3f> coordinates(3 * mesh.triangles.size());
  float* coordinateOut = flatFloats(coordinates).data();
  for (int32_t i = 0; i < t; ++i) {
    const int32_t* corner = triangles + 3 * static_cast<std::ptrdiff_t>(i);
    Imath::V3d normal(0, 0, 0);
    for (int c = 0; c < 3; ++c) normal += vertexAt(normals, corner[c]) / 3.0;
    const int32_t k = textureCameraFor(normal, cameras);
    const PoseMatrix& matrix = cameras[static_cast<std::size_t>(k)].matrix;
    for (int c = 0; c < 3; ++c) {
      const Imath::V3d p = vertexAt(vertices, corner[c]);
      const Vector4 clip = transform(matrix.product(), {p.x, p.y, p.z, 1});
      const std::array<double, 4>& viewport = matrix.viewport();
      *coordinateOut++ = static_cast<float>((clip[0] / clip[3] + 1) * viewport[2] / 2 + viewport[0]);
      *coordinateOut++ = static_cast<float>((clip[1] / clip[3] + 1) * viewport[3] / 2 + viewport[1] +
                                            static_cast<double>(k) * height);
      *coordinateOut++ = static_cast<float>((clip[2] / clip[3] + 1) / 2);
    }
  }
  replaceMeshCorners(mesh, std::move(coordinates));
}

}  // namespace quorel
