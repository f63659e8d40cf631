// What the store writes: the frame stream it holds, the result tree and the
// volume. Every save goes through the safe writer of BIOfs and is closed
// explicitly: the file is only replaced when every byte and the close went
// through.

#include <ostream>

#include "quorel/diag.h"
#include "quorel/gpu_util.h"
#include "quorel/scope_timer.h"
#include "quorel/settings.h"
#include "scan/store/image_storage.h"
#include "scan/store/mesh_pass.h"
#include "scan/store/store_messages.h"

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
  volumeStreamHeader(cube).write(out);

  resetGPGPUState();
  forEachVolumeSlice([&](const pnt& slice) { slice.write(out); });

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
