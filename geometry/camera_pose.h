#pragma once

namespace quorel {

// CameraPose: the camera over the printed page as a detection map states it,
// the one pose record of the detection, its tools and the synthetic scans.
// The pose model it feeds is described in pose_matrix.h; the lens model in
// lens_model.h. Page units are board cells (one cell = 0.75 inch).

struct CameraPose {
  double angle = 53;                      // vertical field of view, degrees
  double alpha = 0, beta = 0, gamma = 0;  // rotation angles, radians
  double scaleX = 1, scaleY = 1;          // mirror signs of the page axes, +1 or -1
  double translateX = 0, translateY = 0;  // offset on the page, board cells
  double translateZ = -20;                // distance along the view axis, board cells (negative: in front)
  double centerFact = 0.5;                // lens factor; 0.5: no distortion
  double lensSquare = 0;                  // the lens's square term (lens_model.h); 0: none
  double lensDivision = 0;                // the lens's division term (lens_model.h); 0: none
  double centerX = 0, centerY = 0;        // lens centre, pixels
};

}  // namespace quorel
