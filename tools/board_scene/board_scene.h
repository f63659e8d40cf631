#pragma once
// A small renderer of the printed page for the detection tests and benchmark: a pinhole
// camera with the detection's radial lens model, written with its own
// rotation maths (not PoseMatrix), 4 x 4 supersampling, optional sphere on
// the page centre, blur, a lighting gradient and noise. Page units are board cells; corner
// (c, r) of the 7 x 12 grid is page point (c, r); the square at page
// [i, i+1) x [j, j+1) is black when i + j is odd; white paper around the
// board, a darker table beyond.

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

#include "detect/pose_matrix.h"
#include "tree.h"

struct SceneView {
  PoseParameters pose;      // the pose model's parameters (pose_matrix.h)
  float lensK = 0;          // k of the lens model: centerFact = 0.5 - k / 4
  bool board = true;        // false: an empty table
  float sphereRadius = 0;   // cells; 0: none
  float noise = 0;          // grey-level standard deviation
  int blurPasses = 0;       // 1-2-1 smoothing passes over the frame
  float lightGradient = 0;  // brightness change from left to right edge, relative (0.4: 0.8 .. 1.2)
  int width = 640, height = 480;
};

// How a detection's grid labels map onto page corners: label column c is
// page column 11 - c when flipColumns, label row r page row 6 - r when flipRows.
struct Labelling {
  bool flipColumns = false, flipRows = false;
  bool operator==(const Labelling&) const = default;
};

// Distances in pixels between detected corners and the true ones, under the
// labelling that fits best.
struct CornerAccuracy {
  Labelling labels;
  double rms = 0, worst = 0;
  int corners = 0;  // present in the detection
};

class BoardScene;
// resultOK: the detection map's float cArray 2 x 12 x 7 (-1000 = missing).
CornerAccuracy measureCorners(const cArray& resultOK, const BoardScene& scene);
// Azimuth in degrees of the camera around the board centre (5.5, 3) in page
// axes: for a detection map (its pose read back through the labelling), and
// the truth of a scene.
double detectedAzimuth(const pnt& detection, const Labelling& labels, int width, int height);
double trueAzimuth(const BoardScene& scene);

class BoardScene {
 public:
  explicit BoardScene(const SceneView& view);

  // Grey value 0..255 of frame pixel (x, y), supersampled.
  float pixel(int x, int y) const;
  // The frame as a tUshort cArray of luma + 32768 (the capture step's form).
  cArray frame() const;
  // Raw pixel of the page point (x, y, 0): the projection, lens undone.
  std::array<double, 2> cornerPixel(double x, double y) const;
  // Camera position in page coordinates.
  std::array<double, 3> cameraOnPage() const;

 private:
  using Vec = std::array<double, 3>;
  double sample(double x, double y) const;  // one ray through raw pixel (x, y)
  Vec ray(double x, double y) const;        // camera-space direction through corrected pixel

  SceneView view_;
  double tanHalf_, viewportY_;
  Vec origin_, axisU_, axisV_, normal_;  // page plane in camera space: origin + u axisU + v axisV
};
