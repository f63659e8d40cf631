#pragma once
// The grey image's contrast made independent of the frame's exposure, so
// that the fixed Canny thresholds see a printed page under room light, dim
// or soft, as they see one that spans the full range.
//
// One pass builds a histogram of the grey levels (clamped to 0..255); its
// kLowPercentile and kHighPercentile levels stand for ink and paper. When
// they lie closer than kFullContrast, the image is stretched about the low
// level so that they lie kFullContrast apart (gain at most kMaxGain); a frame
// already at full contrast, or one holding almost no contrast at all
// (closer than kMinContrast: nothing to find, only noise to amplify), is
// left exactly as it is.

#include "detect/image.h"

inline constexpr double kLowPercentile = 0.02, kHighPercentile = 0.98;
inline constexpr float kFullContrast = 215;  // grey levels between ink and paper the thresholds were tuned on
inline constexpr float kMinContrast = 16;
inline constexpr float kMaxGain = 4;

// Stretches gray in place; returns the gain applied (1: unchanged).
float stretchContrast(cImage<float>& gray);
