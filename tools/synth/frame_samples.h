#pragma once
// A rendered frame as the capture step would deliver it: a tUshort cArray of
// width x height x 1, row 0 at the top, x fastest.
//
//   Luma: element = Y + 32768 (the capture step's modes other than 3).
//   Yuyv: element = Y | chroma << 8, chroma U for even x and V for odd x,
//         each the mean of the pixel pair's values (mode 3, "YUYV16"); an
//         odd last column carries its own U.

#include "quorel/carray.h"
#include "tools/synth/synth_render.h"

namespace quorel {

namespace synth {

enum class SampleFormat { Luma, Yuyv };

cArray frameSamples(const YuvFrame& frame, SampleFormat format);

}  // namespace synth

}  // namespace quorel
