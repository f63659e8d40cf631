#pragma once
// What the camera view takes from the settings: the grey levels of the
// camera view and the debug display of the volume slices.

#include <cstdint>

namespace quorel {

// The debug display of the volume slices: sample x scale / the slice scale
// + offset, in red.
struct SliceDisplay {
  float scale = 1.0f;
  float offset = 0.0f;
};

// The grey scaling of the camera view: 16-bit samples stretched by 65535 /
// range about level.
struct CameraViewLevels {
  int32_t range = 256;
  int32_t level = 128;
};

}  // namespace quorel
