// What the store writes: the frame stream it holds, the result tree and the
// volume. Every save goes through the safe writer of BIOfs and is closed
// explicitly: the file is only replaced when every byte and the close went
// through.

#include <GL/gl.h>

#include <ostream>
#include <vector>

#include "quorel/diag.h"
#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"
#include "quorel/scope_timer.h"
#include "quorel/settings.h"
#include "scan/store/image_storage.h"
#include "scan/store/store_messages.h"
#include "scan/store/volume_samples.h"

namespace {
constexpr float kVolumeFieldOfView = 256.0f;  // "rfov_mm": the volume's side in samples
}  // namespace

void ImageStorage::saveRaw(const std::string& fileName) const {
  BIOfs out(fileName, true);
  header.write(out);
  for (const pnt& frame : frames) frame.write(out);
  endInfo.write(out);
  out.close();
}

void ImageStorage::saveResult(const std::string& fileName) const {
  BIOfs out(fileName, true);
  result.write(out);
  out.close();
}

void ImageStorage::writeVolume(const std::string& fileName) {
  BIOfs out(fileName, true);
  pnt volumeHeader = newMessage(InitMessage);
  volumeHeader.addInt("dataX", kVolumeSide);
  volumeHeader.addInt("dataY", kVolumeSide);
  const pnt& bp = volumeHeader.addNameSpace("bp", cNameSpace{});
  bp.addFloat("imageThick", cube.sizeZ / cube.sizeX);
  bp.addFloat("rfov_mm", kVolumeFieldOfView);
  volumeHeader.write(out);

  const pnt slice = newMessage(DataMessage);
  cArray& data = slice.addArray("data", cArray(tUshort, kVolumeSide, kVolumeSide, 1)).rCa();
  std::vector<float> values(volume->floatsPerSlot());
  resetGPGPUState();
  for (int32_t j = 0; j < kVolumeSide; ++j) {
    glext::glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    getGPU()->unsetTarget();
    volume->read(values, j);
    uint16_t* samples = data.as<uint16_t>();
    for (std::size_t i = 0; i < values.size(); ++i) samples[i] = volumeSample(values[i]);
    slice.write(out);
  }
  glext::glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_RECTANGLE_ARB);
  getGPU()->unsetTarget();
  QUOREL_GL_CHECK();

  const pnt end = newMessage(EndMessage);
  end.write(out);
  if (getDebugLevel() != 0) end.dump("result::");
  out.close();
}

void ImageStorage::dumpVolume() {
  if (getDebugLevel() == 0) return;
  ScopeTimer timer("March");
  traceLabel("save images");
  try {
    traceLabel("end decl");
    writeVolume("res.ns");
  } catch (const char* e) {
    traceCount(e, " mess");
  }
}
