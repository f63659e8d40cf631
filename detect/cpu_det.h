#pragma once
// CpuDet: the processing step that finds the printed checkerboard in every
// frame and adds the camera pose to the frame message as "detection".
//
// Stream header (init): "dataX", "dataY" (int32, required; frame size in
// pixels), "VideoFormat" (present: samples are packed YUYV with the luma in
// the low byte; absent: luma + 32768), "OCV"/"trh" and "OCV"/"trl" (tFloat,
// optional: Canny thresholds, default 900 and 400).
//
// Frame (process): "data" a tUshort cArray of dataX x dataY samples. Any
// "detection" already there is removed; a new one is added when the pose fit
// is accepted (error below 0.5 px^2). The grey image's contrast is
// stretched first (contrast.h); the board's corners are looked for first
// without the edge map (coarse_corners.h: saddles at quarter size, refined at
// full size, numbered by their neighbours; setCoarseSearch, off by default); a frame where
// that gives no accepted pose with every corner of the board is searched
// through its edge map, and one that yields no
// board there is searched once more with both thresholds at two thirds, then on a sharpened copy
// of the grey image (sharpen.h) with both thresholds at one half (unless
// the grey image's noise would drown the sharpened copy's edges:
// noise_floor.h), and last
// (frames of at least 96 x 96 pixels) on a sharpened half-size copy, its
// corners refined at full size (half_size.h) and those it missed grown
// beside them (corner_growth.h). A search whose image's median gradient
// passes its low threshold ends after the gradients (its edge map would be
// noise). The
// detection map holds the tFloat entries "nres", "res", "centerX",
// "centerY", "centerFact", "alpha", "beta", "gamma", "angle", "scaleX",
// "scaleY", "translateX", "translateY", "translateZ" (and "lensSquare" or
// "lensDivision" when the fit needed the lens's square or division term:
// detection.h) and "resultOK", a float
// cArray 2 x columns x rows of the board (2 x 12 x 7 for the printed page):
// element (k, column, row) is the x (k = 0) or y (k = 1) pixel of the corner
// matched to that grid position, -1000 when none.
//
// Errors: a malformed frame raises (a frame before the header, no "data",
// "data" not a tUshort array of the header's size; a header without
// "dataX"/"dataY", with a size outside 2..4096 (checkFrameSize: "frame size
// %d x %d outside 2..4096", the frame store's own limit), or a Canny
// threshold that is NaN: "CpuDet: a Canny threshold is not a number"). A
// key of the wrong type raises the type error naming the key. Numeric failures
// inside one frame (NumericFailure: minimiser limits, projections outside
// their bins) only mean that the frame gets no detection; lastFailure() tells
// which. Any other exception passes through: it is a fault, not a frame's bad
// luck.

#include <optional>
#include <string>
#include <vector>

#include "quorel/chain.h"
#include "detect/canny.h"
#include "detect/coarse_corners.h"
#include "detect/corners.h"
#include "detect/detection.h"
#include "detect/grid.h"
#include "detect/image.h"
#include "detect/line_fit.h"
#include "detect/numeric_failure.h"
#include "detect/pose_fit.h"
#include "detect/tile_search.h"

namespace quorel {

// Wall-clock milliseconds of the stages of the last frame (all its searches).
struct DetectionTimes {
  // coarse: the corners of the coarse search (coarse_corners.h); its fits count in fit.
  double coarse = 0, edges = 0, tiles = 0, clusters = 0, grid = 0, fit = 0, total = 0;
};

// What one search of a frame tried and found.
struct SearchRecord {
  float cannyLow = 0, cannyHigh = 0;
  bool sharpened = false;  // ran on an unsharp-masked copy of the grey image
  bool halfSize = false;   // ran on the half-size copy; its corners were refined at full size
  int edgePixels = 0;      // of the Canny map
  int corners = 0;         // that passed the X-corner test
  // px^2: the least error of the search's second fits, when one ran; the
  // frame is accepted when it is below 0.5.
  std::optional<float> fitError;
  int grown = 0;  // corners added beside those found (corner_growth.h), counted in `corners`
  bool coarse = false;  // the coarse search (coarse_corners.h): no edge map, no thresholds
  // The image's median gradient passed the low threshold: its edge map would
  // be noise (noise_floor.h), so neither it nor the tiles were made.
  bool drownedInNoise = false;
};

class CpuDet : public CPUBase {
 public:
  // Looks for a board of this size (board_size.h).
  explicit CpuDet(const BoardSize& board = {});
  const BoardSize& board() const { return board_; }
  const char* className() const override { return "CpuDet"; }
  // Whether frames are searched coarse to fine first (on when made); off,
  // only the edge-map searches run, with the results they gave before it.
  void setCoarseSearch(bool on) { coarseSearch_ = on; }
  void init(const pnt& header) override;
  void process(const pnt& frame) override;

  // What the last frame left, for tools and tests.
  const CornerGrid& grid() const { return grid_; }
  const CornerGrid& okGrid() const { return okGrid_; }
  const std::vector<Imath::V2f>& cornerPoints() const { return cornerPoints_; }
  const DetectionTimes& times() const { return times_; }
  // The searches of the last frame, in order (the last one found the board
  // when the frame got a detection).
  const std::vector<SearchRecord>& searches() const { return searches_; }
  // The last accepted detection map of the stream; an empty map before the first.
  const pnt& previous() const { return previous_; }
  // The numeric failure that ended the last frame's search, or "".
  const std::string& lastFailure() const { return lastFailure_; }
  // The edge map of the last search that made one (a half-size search's pixels as 2 x 2
  // blocks). Painted when asked for: the searches read only the pixel lists.
  const cImage<float>& edges() const;
  const cImage<float>& gray() const { return gray_; }

 private:
  // gray_ := the samples as grey levels, their contrast stretched (contrast.h).
  void readGray(const cArray& samples);
  struct Search {
    const cImage<float>* gray;  // gray_, sharpened_ or (halfSize) halfSharpened_
    float cannyLow, cannyHigh;
    SegmentGaps gaps{};
    float familyAngle = kFamilyAngle;  // findGridLines
    bool halfSize = false;
  };
  // One search of the frame; returns the detection, if any.
  // Adds its stage times to times_ and its record to searches_.
  std::optional<Detection> detect(const Search& search);
  // The coarse search of gray_ (coarse_corners.h), its corners numbered by
  // their neighbours and fitted as fitLattice does; the detection, if any.
  // Leaves grid_ and okGrid_ as they were when it finds none.
  std::optional<Detection> detectCoarse();
  // Where the fits with the lens's square term start: the one-term fit's
  // pose, the labels before it and okGrid_ as it left it.
  struct SquareLensStart {
    CameraPose pose;
    CornerGrid numbered, fitted;
    bool reused = false;
  };
  struct FitAttempt {
    std::optional<Detection> detection;  // when accepted
    float firstError = 0;                // px^2 of the first fit
    // The square-term fits the attempt left to its caller (deferSquare).
    std::optional<SquareLensStart> squareLens;
  };
  // The fits of okGrid_ from the quads: from the usual field of view, and
  // again from the one the quads fit best when that fails.
  std::optional<Detection> fitGrid(const std::vector<QuadPoint>& quads);
  // The fits of grid_, numbered by corner neighbours: as fitGrid does, and
  // from the lens factor its outer quads fit best; the one with the smaller
  // error.
  std::optional<Detection> fitLattice();
  // The two fits from the start pose at this field of view (the previous
  // pose's own when there are no quads); leaves okGrid_ as the second fit used it.
  // Not accepted when the fits moved most of the grid's corners to other labels.
  // When the fits kept the grid's labels but missed the bound, the fits
  // with the lens's square term follow (fitSquareLens); with deferSquare,
  // when the first fit missed the bound too, they are left to the caller
  // in squareLens instead.
  FitAttempt fitFrom(const std::vector<QuadPoint>& quads, float fov, float centerFact = 0.5f,
                     bool deferSquare = false);
  // The fits with the lens's square term from a one-term pose over okGrid_
  // (fitWithSquare), then, when those missed, with its division term
  // instead (fitWithLensTerm); the detection when accepted with the labels of
  // `numbered` mostly kept (any labels when `reused`: a previous pose
  // numbered them), else none with okGrid_ as it was.
  std::optional<Detection> fitSquareLens(const CameraPose& pose, const CornerGrid& numbered, bool reused);
  // The accepted fit's detection: okGrid_ its corners, the frame's centre
  // (integer halves) its lens centre.
  Detection accepted(const CameraPose& pose, float res) const;

  BoardSize board_;
  int width_ = 0, height_ = 0;
  CornerGrid grid_;
  CornerGrid okGrid_;
  pnt previous_;
  std::vector<LineFit> familyA_, familyB_;
  std::vector<CornerCluster> clusters_;
  std::vector<Imath::V2f> cornerPoints_;
  bool yuyv_ = false;
  cImage<float> gray_, sharpened_, half_, halfSharpened_;
  CoarseWork coarseWork_;
  std::vector<float> sharpenScratch_;
  CannyWork<float> cannyWork_, halfCannyWork_;
  const cImage<float>* gradientsOf_ = nullptr;  // the image whose gradients cannyWork_ holds
  float gradientMedian_ = 0;                    // of the last gradients made (noise_floor.h)
  bool latticeFitted_ = false;                  // this frame's corners were fitted as a lattice
  bool latticeNumbering_ = false;               // the grid being fitted was numbered by corner neighbours
  EdgePixels edgePixels_;
  int edgesScale_ = 1;  // of edgePixels_ (2: of a half-size search)
  // edges_ shows paintedPixels_ at paintedScale_; edges() brings it up to
  // date, writing only the pixels that change.
  mutable cImage<float> edges_;
  mutable EdgePixels paintedPixels_;
  mutable int paintedScale_ = 1;
  TileSearch tileSearch_;
  // The image and settings of the last full-size tile search of this frame.
  struct TileKey {
    const cImage<float>* gray = nullptr;
    float low = 0, high = 0, projectionGap = 0, trimGap = 0;
  };
  TileKey lastTiles_;
  float cannyHigh_ = 900, cannyLow_ = 400;
  // Off until its fit is checked: built with clang, one JPEG frame of the
  // categories is taken from it 0.2 degree off.
  bool coarseSearch_ = false;
  DetectionTimes times_;
  std::vector<SearchRecord> searches_;
  std::string lastFailure_;
};

}  // namespace quorel
