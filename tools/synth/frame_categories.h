#pragma once
// The kinds of frame a webcam delivers of the page, as synthetic scans: the
// categories the detection is measured and tested on. Every category is a
// scan of the camera look (synth_render.h) in which the page turns once
// round under an unsteady hand, seen from 50 degrees above at 22 cells, the
// lens slightly pincushion; each changes one condition.

#include <vector>

#include "tools/synth/synth_scan.h"

namespace quorel {

namespace synth {

struct FrameCategory {
  const char* name;
  SynthScan job;
  bool objectOnPage;  // an object hides part of the grid
};

// sharp, dim (exposure 0.5), defocus1 and defocus2 (sigma 1 and 2 px),
// noisy (sigma 6 grey levels), motion (a 5 px smear), uneven (gradient
// 0.6), jpeg (quality 40), wide (70 degree field, slightly barrel lens), narrow
// (38 degrees), sphere (radius 2 cells), box (3 x 2 x 2.5 cells); `frames`
// frames each.
std::vector<FrameCategory> frameCategories(int frames);

// The scans of a wide-angle lens with a strong barrel (a car camera's kind):
// a 95 degree pinhole straightened by the division model with barrel -0.3
// (synth_camera.h), so that the frame sees about 120 degrees across and
// straight lines bow strongly towards its edges; the camera 11 cells from
// the page looks 5 cells past its centre, so that the board lies
// near the frame's edges and corners. "barrel-wide" prints the page's own
// board, "barrel-wide-9x6" a board of 9 x 6 inner corners; `frames` each.
std::vector<FrameCategory> wideLensCategories(int frames);

}  // namespace synth

}  // namespace quorel
