#pragma once
// The camera pose of a frame from its numbered corner grid: a start pose from
// symmetric quads of grid corners (closed-form first pose, scored by how well
// it reprojects the snapped corners) or from the previous accepted detection,
// then a Powell fit of six numbers (field of view, distance, three angles,
// one radial lens factor) to the mean squared reprojection error; where
// that lens is too plain for the camera, a fit of seven (the lens's square
// term besides).
//
// The corners are lens-corrected about the frame's exact middle
// (geometry/lens_model.h). Page points and the pose model: see pose_matrix.h.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "detect/grid.h"
#include "detect/page_plane.h"
#include "geometry/pose_matrix.h"
#include "quorel/tree.h"

namespace quorel {

// One corner of a marker quad.
struct QuadPoint {
  int column = 0, row = 0;  // grid indices
  float x = 0, y = 0;       // pixel position (snapped corner or line crossing)
};

// The pixel of the frame corrected through the lens factor (0.5: unchanged)
// and square term, as the fit corrects the corners: LensModel::ofFrame's
// forward map, in floats.
Imath::V2f correctedPixel(int width, int height, float centerFact, Imath::V2f raw, double lensSquare = 0);

// Significant digits of the fit results in the debug trace.
inline constexpr int kFitTraceDigits = 15;

// The corner count needed before a start pose is fitted.
inline constexpr int kFitMinCorners = 40;

// Quads (c, r), (c, 6 - r), (11 - c, 6 - r), (11 - c, r) for c = 3..0, r = 3..0
// where they fit the grid, each corner at its line crossing moved onto
// accepted corners within 3 px; a quad with at least 3 snapped corners is
// kept. columns/rows: the column and row lines of a built grid (empty when
// the frame has none).
std::vector<QuadPoint> findQuads(const std::vector<LineFit>& columns, const std::vector<LineFit>& rows,
                                 const std::vector<CornerCluster>& clusters);

struct StartPose {
  CameraPose pose;
  double angle = 53;    // field of view the fits start from
  int cornerCount = 0;  // fit only when at least kFitMinCorners
};

// The same quads of a grid of corners without lines (corner_lattice.h),
// where all four corners are present. When an object hides a corner of each
// of them: the kWidestQuads rectangles of present corners spanning the most
// cells (for each pair of rows, the outermost columns present in both).
inline constexpr int kWidestQuads = 4;
std::vector<QuadPoint> quadsOfGrid(const CornerGrid& grid);

// The best-scored quad's first pose (fov firstFov); or, without quads, the previous
// detection map's pose when there are more than 40 corner points, with
// okGrid re-matched to it (raw corners within 7 px, and within half the
// smallest cell side the pose projects; the start pose has no lens). A frame whose quads all
// fail to score gets corner count 0: an all-zero pose is not worth fitting.
// firstFov: the field of view (degrees) the quads' first poses assume.
// A previous map that is not a whole detection raises as detectionFromMap.
StartPose startPose(int width, int height, const std::vector<QuadPoint>& quads, const pnt& previous,
                    const std::vector<Imath::V2f>& cornerPoints, CornerGrid& okGrid, float firstFov = 53);

// The fields of view (degrees) a frame's lens may have, and the step between
// the start values bestStartFov tries.
inline constexpr float kLensFovMin = 30, kLensFovMax = 120, kLensFovStep = 2;

// Of the fields of view kLensFovMin, + kLensFovStep, .. kLensFovMax, the one
// at which a quad's first pose reprojects okGrid's corners best (the fit
// barely moves the field of view away from where it starts); kLensFovMin
// when no quad scores.
float bestStartFov(int width, int height, const std::vector<QuadPoint>& quads, const CornerGrid& okGrid);

// The lens factors a start may assume for a strongly distorted grid, and the
// step between them; the quads it tries start at most this many columns and
// rows in from the grid's corners.
inline constexpr float kStartLensMin = 0.42f, kStartLensMax = 0.58f, kStartLensStep = 0.01f;
inline constexpr int kStartLensInset = 1;

struct LensStart {
  float fov = 53;           // degrees
  float centerFact = 0.5f;  // lens factor
};

// Of the lens factors kStartLensMin .. kStartLensMax and the fields of view
// of bestStartFov, the pair at which one of the outer quads' first poses
// (quads starting at most kStartLensInset rows and columns in; all quads
// when none does), both taken from lens-corrected corners, reprojects
// okGrid's corrected corners best; the usual field of view without
// distortion when no quad scores.
LensStart bestStartLens(int width, int height, const std::vector<QuadPoint>& quads, const CornerGrid& okGrid);

// okGrid[r][c] := the corner point nearest to the projection of (c, r, 0)
// when it lies closer than maxDistance px, else missing; returns the count.
// The corner points are corrected through the pose's lens first.
int matchGrid(int width, int height, const CameraPose& pose, const std::vector<Imath::V2f>& cornerPoints,
              float maxDistance, CornerGrid& okGrid);

// The numbers of a fit with the lens's square (or division) term.
inline constexpr std::size_t kSquareFitParameters = 7;

// The lens term a seven-number fit adds to the lens factor
// (geometry/lens_model.h): the square term, for a barrel one factor cannot
// straighten, or the division term, for a wide-angle lens whose scale grows
// without bound towards the frame's edges.
enum class LensTerm { Square, Division };

// px: an accepted fit's corner this far from the pose's projection is a
// stray match (a neighbouring X-corner, a corner of the background), not
// the grid position's corner.
inline constexpr float kStrayResidual = 1.5f;

// Marks okGrid's corners farther than maxResidual px from the pose's
// projection (both lens-corrected, as matchGrid compares them) missing;
// returns how many.
int dropStrays(int width, int height, const CameraPose& pose, float maxResidual, CornerGrid& okGrid);

// The reprojection error of okGrid's corners and the Powell fit over it.
class PoseFitter {
 public:
  // Error of a pose that cannot be evaluated (no corner, a ray parallel to
  // the page, a value that is not finite): large but finite, so the
  // minimiser moves away instead of spinning on NaN.
  static constexpr float kUnusableError = 1e10f;

  PoseFitter(int width, int height, const CornerGrid& okGrid, int scaleX, int scaleY);

  // p = angle, translateZ, alpha, beta, gamma, centerFact[, lensSquare]
  // (6 or 7 numbers; without the seventh the lens has no square term): the
  // mean squared distance (px^2) between the corrected corners and the
  // projected page model, with translateX/Y set to the mean page offset of
  // the corners. The seventh is the division term instead after a fit with
  // it (fitDivision); a division term outside kLeastLensDivision ..
  // kMostLensDivision gives kUnusableError.
  float error(std::span<const float> p);

  // Refines angle, translateZ, alpha, beta, gamma and centerFact of pose
  // (steps 0.001, ftol 0.02), and lensSquare too when withSquare (its step
  // 0.01, ftol 0.001; else it becomes 0), and sets translateX/Y from the
  // final point.
  // Returns the error there. Throws "powell exceeding maximum iterations.".
  // At a debug level other than 0 it traces the error at the start and at the
  // end (" calcError3(xx-1)"), the evaluations (" countIters"), Powell's
  // passes (" iter") and the lens factor (" centerFactor").
  float fit(CameraPose& pose, bool withSquare = false);
  // The same fit of seven numbers with the lens's division term (its step
  // 0.05, ftol 0.001) in place of the square term, which becomes 0.
  float fitDivision(CameraPose& pose);

  int calls() const { return calls_; }

 private:
  // okGrid's present corners, rows outer, as arrays the evaluation loops run
  // over.
  struct Corners {
    std::vector<double> column, row;     // page position
    std::vector<double> dx, dy, length;  // offset from the lens centre (px) and its length
    // Lens-corrected pixels for the latest lens factor, and their normalised
    // device coordinates.
    std::vector<double> correctedX, correctedY, nx, ny;
  };
  // corners_ := okGrid's present corners (okGrid may change between fits:
  // the re-match rewrites it).
  void takeCorners();
  // The error over corners_. The line searches move mostly one parameter at
  // a time and often return to a point: it keeps the latest pose's plane,
  // the latest lens factor's corrected pixels and the latest result.
  float evaluate(std::span<const float> p);
  // The fit of the six numbers and, unless `seventh` is empty, that term.
  float fitTerms(CameraPose& pose, std::optional<LensTerm> seventh);
  // The corrected pixels of lens factor centerFact and seventh term `term`
  // (seventh_'s kind).
  void correctLens(float centerFact, float term);
  // The error with plane_ and the corrected pixels.
  float meanError();

  int width_, height_;
  const CornerGrid& okGrid_;
  FitPlanes planes_;
  Corners corners_;
  // The bits of the latest evaluation's parameters, its plane, corrected
  // pixels (in corners_) and result; whether plane and pixels are there.
  std::array<std::uint32_t, kSquareFitParameters> latest_{};
  bool planeValid_ = false, lensValid_ = false;
  PagePlane plane_;
  float result_ = 0;
  int calls_ = 0;
  double translateX_ = 0, translateY_ = 0;  // side results of the latest evaluation
  LensTerm seventh_ = LensTerm::Square;     // what a seventh parameter is
};

// The corners the second fit needs: more re-matched grid positions than this.
inline constexpr int kSecondFitMinCorners = 10;
// px: a grid position re-matches a corner point this close to its projection.
inline constexpr float kRematchDistance = 3;

struct FitOutcome {
  CameraPose pose;                   // after the last fit that ran
  float firstError = 0;              // px^2
  int rematched = 0;                 // grid positions re-matched after the first fit
  std::optional<float> secondError;  // px^2; none when too few positions re-matched
};

// The fit sequence from a start pose (lens factor 0.5, the start's field of
// view): the first fit over okGrid; okGrid re-matched to cornerPoints with
// the fitted pose (matchGrid within kRematchDistance); with more than
// kSecondFitMinCorners positions re-matched, the second fit over them from
// the start's field of view again. okGrid is left as the last fit used it.
// At a debug level other than 0 it traces the first error (" res"), the
// positions it used (" cntr") and the re-matched count (" cntOKK"), besides
// the fits' own traces. Throws NumericFailure as PoseFitter::fit.
FitOutcome fitSequence(int width, int height, const StartPose& start, const std::vector<Imath::V2f>& cornerPoints,
                       CornerGrid& okGrid);

// The corners a fit of the square term needs, before and after the re-match:
// fewer leave a seven-number fit too free to tell a lens from a stray match.
inline constexpr int kSquareMinCorners = kFitMinCorners;

// The fit sequence with the lens's square term, from a one-term fit's pose
// over okGrid (over `numbered`, the grid before the one-term fits, when
// okGrid has fewer than kSquareMinCorners corners): the seven-number fit,
// okGrid re-matched within kRematchDistance, and the fit again when at
// least kSquareMinCorners re-matched. No fit runs (the outcome is `from`,
// no second error) when both grids have fewer. Throws NumericFailure as
// PoseFitter::fit.
FitOutcome fitWithSquare(int width, int height, const CameraPose& from, const std::vector<Imath::V2f>& cornerPoints,
                         const CornerGrid& numbered, CornerGrid& okGrid);
// The same sequence with the lens term `term`.
FitOutcome fitWithLensTerm(int width, int height, const CameraPose& from, const std::vector<Imath::V2f>& cornerPoints,
                           const CornerGrid& numbered, CornerGrid& okGrid, LensTerm term);

}  // namespace quorel
