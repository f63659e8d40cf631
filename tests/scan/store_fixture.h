#pragma once
// A frame store on the test process's GL context, with the configuration it
// reads, its events recorded, its trace lines captured and a private folder.

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/gl/gl_fixture.h"
#include "quorel/diag.h"
#include "scan/pipeline/image_storage.h"
#include "scan/store_streams.h"
#include "support/temp_dir.h"

namespace quorel {

class StoreTest : public GlTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Pumps the running source until it answers false; returns how many
  // pumps answered true.
  int pumpAll();
  // Every slice of the volume, slice after slice (bottom row first).
  std::vector<float> readVolume();
  // Writes value(x, y, z) into every texel of the volume (z the slice).
  void writeVolume(const std::function<float(int x, int y, int z)>& value);
  // A stream of `frames` frames of width x height seen from azimuths
  // 0, step, 2 step ... degrees (distinct bins), with or without its end.
  std::vector<pnt> orbitStream(int frames, double step, bool withEnd, int32_t width = 64, int32_t height = 48);

  std::ostringstream trace_;
  DiagRedirect quiet_{trace_};
  TempDir dir_;
  RecordingEvents events_;
  std::unique_ptr<ImageStorage> storage_;
};

}  // namespace quorel
