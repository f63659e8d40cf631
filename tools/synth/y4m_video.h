#pragma once
// YUV4MPEG2 (.y4m) video of synthetic frames, for the capture step's file
// input. Stream header "YUV4MPEG2 W<w> H<h> F30000:1001 Ip A1:1 C420jpeg",
// then per frame "FRAME\n", the Y plane (w x h bytes), then Cb and Cr planes
// of ceil(w / 2) x ceil(h / 2) bytes, each the mean of a 2 x 2 block (edge
// blocks of odd sizes average what they hold).

#include <string>
#include <vector>

#include "tools/synth/synth_render.h"

namespace quorel {

namespace synth {

std::string y4mHeader(int width, int height);
// "FRAME\n" and the three planes.
std::vector<uint8_t> y4mFrame(const YuvFrame& frame);

}  // namespace synth

}  // namespace quorel
