#include "scan/carve/pattern_border.h"

#include <cmath>

namespace quorel {

namespace {

// Shares of the frame's contrast: a border across which the luma rises by
// kProofShare proves the page (a shadow takes at most half the light); its
// dark side lies within kDarkShare of the ink. The point on it must show the
// mix of the two sides that its place predicts within kPlaceShare of the
// rise: an object's outline or its print seldom crosses there.
constexpr double kProofShare = 0.35, kDarkShare = 0.5, kPlaceShare = 0.25;

}  // namespace

bool borderProven(const PatternLevels& levels, double dark, double bright, double own, double brightShare,
                  uint8_t chroma) {
  const double rise = bright - dark;
  return rise >= kProofShare * levels.contrast && dark <= levels.ink + kDarkShare * levels.contrast &&
         chroma <= kGreyChroma && std::fabs(own - (dark + brightShare * rise)) <= kPlaceShare * rise;
}

}  // namespace quorel
