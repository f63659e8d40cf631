/*
 * Builds a frame store on the GL fixture's context and gives tests helpers to drain a source, copy
 * the volume's slices to and from memory, and make synthetic orbit streams.
 */
#include "scan/store_fixture.h"

#include <GL/gl.h>

#include "quorel/chain.h"
#include "quorel/gl_entry.h"
#include "quorel/settings.h"

namespace quorel {

void StoreTest::SetUp() {
  GlTest::SetUp();
  // When GL setup skipped or failed, storage_ stays empty and the test body must not use it.
  if (IsSkipped() || HasFatalFailure()) return;
  storage_ = std::make_unique<ImageStorage>(events_, storeSettings(6.5f));
}

void StoreTest::TearDown() {
  // The store is released before the debug level is set back to 0, so the next test starts quiet.
  storage_.reset();
  setDebugLevel(0);
}

int StoreTest::pumpAll() {
  int pumps = 0;
  while (storage_->pumpSource(false)) ++pumps;
  return pumps;
}

// Slices are copied one slot after another into a single buffer, each taking floatsPerSlot floats.
std::vector<float> StoreTest::readVolume() {
  TextureStack& volume = storage_->volume().slices();
  const std::size_t perSlice = volume.floatsPerSlot();
  std::vector<float> values(perSlice * static_cast<std::size_t>(volume.count()));
  for (int32_t j = 0; j < volume.count(); ++j)
    volume.read(std::span<float>(values).subspan(perSlice * static_cast<std::size_t>(j), perSlice), j);
  getGPU()->unsetTarget();
  return values;
}

// Each slot is filled as a kVolumeSide square in row order, index y * side + x.
void StoreTest::writeVolume(const std::function<float(int x, int y, int z)>& value) {
  TextureStack& volume = storage_->volume().slices();
  const int side = kVolumeSide;
  std::vector<float> slice(static_cast<std::size_t>(side) * side);
  for (int z = 0; z < volume.count(); ++z) {
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) slice[static_cast<std::size_t>(y * side + x)] = value(x, y, z);
    const Texture& texture = *volume.slot(z);
    getGPU()->bindSource(0, &texture);
    glTexSubImage2D(texture.target, 0, 0, 0, side, side, texture.format, GL_FLOAT, slice.data());
  }
  getGPU()->unsetTarget();
}

// The header comes first, then frame i at azimuth i * step: 3 frames with step 40 give 0, 40 and
// 80.
std::vector<pnt> StoreTest::orbitStream(int frames, double step, bool withEnd, int32_t width, int32_t height) {
  std::vector<pnt> records{lumaHeader(width, height)};
  for (int i = 0; i < frames; ++i)
    records.push_back(frameWith(width, height, detectionOf(orbitCamera(i * step, width, height))));
  if (withEnd) records.push_back(makeMessage(0x1004));
  return records;
}

}  // namespace quorel
