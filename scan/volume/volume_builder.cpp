/*
 * Keeps up to three float volumes of 256 slices and moves them by ownership. begin takes a cleared
 * one, the spare if there is one, as next_, and backProject adds weighted edge images into it.
 * finish swaps it in as volume_ and keeps the old volume as spare_, while cancel returns it to
 * spare_. Readback turns each slice into 16-bit samples through one reused message.
 */
#include "scan/volume/volume_builder.h"

#include <GL/gl.h>

#include <cassert>
#include <utility>
#include <vector>

#include "geometry/lens_model.h"
#include "quorel/bio.h"
#include "quorel/chain.h"
#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"
#include "quorel/settings.h"
#include "quorel/texture.h"
#include "scan/volume/volume_samples.h"

namespace quorel {

namespace {

constexpr float kVolumeFieldOfView = 256.0f;  // "rfov_mm": the volume's side in samples

std::unique_ptr<TextureStack> newVolume() {
  return std::make_unique<TextureStack>(kVolumeSide, kVolumeSide, kVolumeSide, kTexF1x32);
}

// A volume of 256 slices, cleared to 0: `reused` when given (allocating
// 64 MiB of texture memory stalls a software renderer for a second).
std::unique_ptr<TextureStack> clearedVolume(std::unique_ptr<TextureStack> reused = nullptr) {
  // A reused stack still holds an old volume's values, so it is cleared in place just like a new
  // one.
  auto volume = reused ? std::move(reused) : newVolume();
  clearSlotsToZero(*volume, 0, volume->count());
  return volume;
}

}  // namespace

pnt volumeStreamHeader(const CubePlacement& cube) {
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", kVolumeSide);
  header.addInt("dataY", kVolumeSide);
  const pnt& bp = header.addNameSpace("bp", cNameSpace{});
  bp.addFloat("imageThick", cube.sizeZ / cube.sizeX);
  bp.addFloat("rfov_mm", kVolumeFieldOfView);
  return header;
}

VolumeBuilder::VolumeBuilder() : backProjection_(std::make_unique<BackProjection>()) {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_RECTANGLE_ARB);
  volume_ = clearedVolume();
  GpuContext& gpu = *getGPU();
  gpu.unsetTarget();
  glext::glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_RECTANGLE_ARB);
  glDisable(GL_TEXTURE_3D);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  QUOREL_GL_CHECK();
}

void VolumeBuilder::begin(const CubePlacement& cube, const StreamShape& shape) {
  // The edge texture is remade only when none exists or the frame size changes; shape_ is compared
  // before it is overwritten below.
  if (edges_ == nullptr || shape.width != shape_.width || shape.height != shape_.height)
    edges_ = std::make_unique<TextureStack>(shape.width, shape.height, 1, kTexF1x32);
  shape_ = shape;
  nextCube_ = cube;
  projected_ = false;
  // Called before next_ is taken, so a build under way goes to spare_ and is then cleared and
  // reused by the line below.
  cancel();  // a build under way
  resetGPGPUState();
  next_ = clearedVolume(std::move(spare_));
  getGPU()->unsetTarget();
}

void VolumeBuilder::reserveNext() {
  // Allocates only when neither slot holds memory; after the first finish, spare_ already holds
  // the old volume.
  if (spare_ == nullptr && next_ == nullptr)
    spare_ = newVolume();
}

void VolumeBuilder::finish() {
  if (!building()) return;
  // The old built volume becomes the spare and next_ is left null, so building() turns false.
  spare_ = std::exchange(volume_, std::move(next_));
  cube_ = nextCube_;
  // A build that projected nothing leaves the display scale as it was, e.g. still 0 after
  // streamStarted.
  if (projected_) sliceScale_ = 256.0f;
}

void VolumeBuilder::backProject(const StoredFrame& frame, float weight) {
  assert(building());
  const CameraPose& pose = frame.pose;
  const PoseMatrix frameMatrix = PoseMatrix::forFrame(shape_.width, shape_.height, pose);
  // frameMatrix, from the pose alone, is used to erase the grid in the edge image; volumeMatrix,
  // which adds the cube placement, drives the back-projection.
  const PoseMatrix volumeMatrix = cubeFrameMatrix(shape_.width, shape_.height, pose, nextCube_);
  const LensModel lens = LensModel::ofPose(pose, shape_.width);
  const cArray& samples = frame.samples();
  const cImage<float>& edges =
      edgeMaker_.make(samples, shape_.width, shape_.height, shape_.yuyv, frameMatrix, lens, cube_.board);
  const Texture& edgeTexture = *edges_->slot(0);
  glext::glActiveTexture(GL_TEXTURE0);
  getGPU()->bindSource(0, &edgeTexture);
  // Uploads the CPU edge image into the texture bound as source 0 on the line above; the texture's
  // size and format must match the shape given to begin.
  glTexSubImage2D(edgeTexture.target, 0, 0, 0, edgeTexture.width, edgeTexture.height, edgeTexture.format, GL_FLOAT,
                  edges.dataPtr());
  QUOREL_GL_CHECK();
  backProjection_->run(*next_, edgeTexture, {volumeMatrix.product(), volumeMatrix.viewport(), lens, weight});
  projected_ = true;
}

void VolumeBuilder::forEachSlice(const std::function<void(const pnt& slice)>& use) {
  forSlices(0, kVolumeSide, use);
}

void VolumeBuilder::forSlices(int32_t first, int32_t count, const std::function<void(const pnt& slice)>& use) {
  assert(first >= 0 && count >= 0 && first + count <= kVolumeSide);
  const pnt slice = makeMessage(DataMessage);
  // One message and one data array serve every slice; each slice overwrites the samples before
  // `use` sees them.
  cArray& data = slice.addArray("data", cArray(tUshort, kVolumeSide, kVolumeSide, 1)).rCa();
  std::vector<float> values(volume_->floatsPerSlot());
  for (int32_t j = first; j < first + count; ++j) {
    glext::glActiveTexture(GL_TEXTURE0);
    // Texture state and target are set again before each read, because `use` runs arbitrary code
    // between slices.
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    getGPU()->unsetTarget();
    volume_->read(values, j);
    uint16_t* samples = data.as<uint16_t>();
    // Each float maps through volumeSample, e.g. 2.5 gives trunc(40 + 32768) = 32808.
    for (std::size_t i = 0; i < values.size(); ++i) samples[i] = volumeSample(values[i]);
    use(slice);
  }
  // Leaves rectangle texturing off and the target unset, as the constructor does, whatever the
  // last read or `use` changed.
  glext::glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_RECTANGLE_ARB);
  getGPU()->unsetTarget();
  QUOREL_GL_CHECK();
}

void VolumeBuilder::write(const std::string& fileName) {
  BIOfs out(fileName, true);
  volumeStreamHeader(cube_).write(out);

  resetGPGPUState();
  // Every slice is written between the header and the end message, so the file holds exactly 256
  // data messages.
  forEachSlice([&](const pnt& slice) { slice.write(out); });

  const pnt end = makeMessage(EndMessage);
  end.write(out);
  if (getDebugLevel() != 0) end.dump("result::");
  out.close();
}

}  // namespace quorel
