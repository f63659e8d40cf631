#pragma once
// What a webcam does to the light of the scene before the frame reaches the
// scanner: optics that smear it (defocus, motion) and a codec that quantises
// it in 8 x 8 blocks. The renderer applies them; each works on one plane of
// width x height values, row-major from the top row.

#include <cstdint>
#include <vector>

namespace quorel {

namespace synth {

// Gaussian blur of standard deviation sigma pixels (> 0); samples beyond the
// edge repeat the edge.
void gaussianBlur(std::vector<float>& plane, int width, int height, double sigma);

// Straight smear of `length` pixels (> 0) along the direction `degrees`
// (0: along the rows, 90: down the columns), as a camera moving at a steady
// speed during the exposure: each pixel becomes the mean of the plane along
// that segment centred on it (bilinear samples, edge repeated).
void motionBlur(std::vector<float>& plane, int width, int height, double length, double degrees);

// The blocks of a baseline JPEG at `quality` 1..100 (the usual scale of the
// standard luminance table): each full or partial 8 x 8 block is moved to
// the DCT domain, quantised, and moved back, values rounded into lo..hi.
void jpegBlocks(std::vector<uint8_t>& plane, int width, int height, int quality, uint8_t lo, uint8_t hi);

}  // namespace synth

}  // namespace quorel
