#pragma once
// Unsharp masking of the grey image: what a soft focus spread over a few
// pixels is pushed back into the steps of the board, so that its edges
// reach the Canny thresholds and its X-corners the contrast of the corner
// test. Only frames that yield no board otherwise are searched on it.

#include <vector>

#include "detect/image.h"

namespace quorel {

// dst := src + amount (src - G(src)), G the Gaussian blur of standard
// deviation sigma pixels (kernel radius ceil(3 sigma)), the border pixels
// repeated outward. dst is sized like src; scratch is work space kept by the
// caller. Preconditions (asserted): src has data, src and dst differ, sigma
// in (0, 10]. Error (thrown C string): "unsharpMask: allocation failed".
void unsharpMask(const cImage<float>& src, cImage<float>& dst, float sigma, float amount,
                 std::vector<float>& scratch);

}  // namespace quorel
