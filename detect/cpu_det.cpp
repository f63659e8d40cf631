#include "detect/cpu_det.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "detect/contrast.h"
#include "detect/corner_growth.h"
#include "detect/corner_lattice.h"
#include "detect/half_size.h"
#include "detect/noise_floor.h"
#include "detect/sharpen.h"
#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/frame_size.h"
#include "quorel/scope_timer.h"
#include "quorel/settings.h"

namespace quorel {

namespace {

constexpr float kAcceptedError = 0.5f;    // px^2: mean squared reprojection error of an accepted pose
constexpr int kSobelAperture = 3;
// A frame without a board is searched once more with both Canny thresholds
// scaled by this: a soft focus spreads the board's steps so that few
// gradients reach the thresholds even at full contrast.
constexpr float kRetryThresholdScale = 2.0f / 3.0f;
// A stronger defocus (sigma 2 px) leaves the steps too soft for either
// threshold pair and the X-corners too flat for the corner test: the last
// search runs on an unsharp-masked copy (sigma, amount) with both thresholds
// scaled by kSharpenedThresholdScale, its segments bridging the breaks of the
// edges at the corners. Tuned on synthetic frames defocused by 2 px, plain,
// dim and noisy alike.
constexpr float kSharpenSigma = 2, kSharpenAmount = 2;
constexpr float kSharpenedThresholdScale = 0.5f;
// A stronger defocus (sigma 3 px) or a long smear (8 px) defeats even that:
// the last search halves the grey image, which halves the spread of its
// steps, sharpens the half (sigma, amount, as the sharpened search does at
// full size) and searches it with both thresholds at one half; its corners
// are refined on the full-size grey image. Their edge directions, from
// half-size segments, are less exact: a corner joins a grid line within
// kHalfSizeFamilyAngle. Tuned on synthetic frames defocused by 2.5 and 3 px
// and smeared by 8 px.
constexpr float kHalfSharpenSigma = 1, kHalfSharpenAmount = 2;
constexpr float kHalfSizeThresholdScale = 0.5f;
constexpr float kHalfSizeFamilyAngle = 0.045f;  // rad
// A frame smaller than this on either side cannot show the board's cells at
// half size wide enough for the corner test: no half-size search.
constexpr int kHalfSizeMinSide = 2 * kTileSize;
constexpr float kUsualFov = 53;  // degrees: the field of view a first fit starts from
// degrees: a coarse search's fit further than this from kUsualFov tries the
// lens start too; the categories' wide row (70 degrees) kept its azimuth
// without it, 90 degrees did not.
constexpr float kUsualFovReach = 20;
// A lens factor further than this from plain (0.5) tries it too: a strong
// barrel trades off with the field of view as a wide lens does.
constexpr float kPlainLensReach = 0.02f;

// gray := the levels of the samples, stretched by stretchContrast, bit for
// bit: the histogram is counted on the samples (levels are integers, so
// clamping them counts as clamping their floats), and each pixel is written
// once.
template <class Level>
void readStretched(const uint16_t* in, cImage<float>& gray, Level level) {
  float* out = gray.dataPtr();
  const int64_t n = gray.size();
  const ContrastStretch stretch =
      chooseStretch(countLevels(n, [&](int64_t i) { return std::clamp(level(in[i]), 0, kGrayLevels - 1); }), n);
  if (stretch.gain == 1) {
    for (int64_t i = 0; i < n; ++i) out[i] = static_cast<float>(level(in[i]));
  } else {
    for (int64_t i = 0; i < n; ++i) out[i] = stretch(static_cast<float>(level(in[i])));
  }
}

// Whether more than half of the corners placed in `before` sit at the same
// grid position in `after`.
bool keepsMostLabels(const CornerGrid& before, const CornerGrid& after) {
  int placed = 0, kept = 0;
  for (std::size_t i = 0; i < before.cells().size(); ++i)
    if (isPresent(before.cells()[i])) {
      ++placed;
      kept += after.cells()[i] == before.cells()[i] ? 1 : 0;
    }
  return 2 * kept > placed;
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point& mark) {
  const Clock::time_point now = Clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - mark).count();
  mark = now;
  return ms;
}

}  // namespace

CpuDet::CpuDet(const BoardSize& board)
    : board_(board), grid_(missingGrid(board)), okGrid_(missingGrid(board)), previous_(pnt::make(tNameSpace)) {}

void CpuDet::init(const pnt& header) {
  const int32_t width = header.childAs<int32_t>("dataX"), height = header.childAs<int32_t>("dataY");
  checkFrameSize(width, height);  // bounds what a stream header can make init allocate
  edgePixels_ = paintedPixels_ = {};  // edges_ comes zero-filled
  edgesScale_ = paintedScale_ = 1;
  if (!gray_.setSize(height, width) || !edges_.setSize(height, width))
    raiseError("CpuDet: no memory for %d x %d images", width, height);
  width_ = width;
  height_ = height;
  yuyv_ = header.has("VideoFormat");
  cannyHigh_ = header.valueAt({"OCV", "trh"}, 900.0f);
  cannyLow_ = header.valueAt({"OCV", "trl"}, 400.0f);
  if (std::isnan(cannyHigh_) || std::isnan(cannyLow_)) raiseError("CpuDet: a Canny threshold is not a number");
}

void CpuDet::readGray(const cArray& samples) {
  const uint16_t* in = samples.as<uint16_t>();
  if (yuyv_)
    readStretched(in, gray_, [](uint16_t sample) { return int32_t{sample & 0xFF}; });
  else
    readStretched(in, gray_, [](uint16_t sample) { return int32_t{sample} - 32768; });
}

void CpuDet::process(const pnt& frame) {
  const Clock::time_point start = Clock::now();
  if (width_ == 0) raiseError("CpuDet: frame before its stream header");
  const cArray& samples = frame.childAs<cArray>("data");
  if (samples.type != tUshort || samples.nx != width_ || samples.ny != height_ || samples.nz != 1 ||
      samples.data() == nullptr)
    raiseError("CpuDet: \"data\" is not a %d x %d array of 16-bit samples", width_, height_);
  readGray(samples);
  frame.remove("detection", false);
  lastFailure_.clear();
  times_ = {};
  searches_.clear();
  gradientsOf_ = nullptr;  // this frame's grey image is new
  lastTiles_ = {};
  latticeFitted_ = false;
  try {
    std::optional<Detection> found;
    if (coarseSearch_ && std::min(width_, height_) >= kCoarseMinSide) found = detectCoarse();
    if (!found) found = detect({&gray_, cannyLow_, cannyHigh_});
    if (!found) found = detect({&gray_, cannyLow_ * kRetryThresholdScale, cannyHigh_ * kRetryThresholdScale});
    // Both searches so far ran on gray_'s gradients.
    if (!found && !sharpenedEdgesAreNoise(gradientMedian_, kSharpenAmount, cannyLow_ * kSharpenedThresholdScale)) {
      unsharpMask(gray_, sharpened_, kSharpenSigma, kSharpenAmount, sharpenScratch_);
      found = detect(
          {&sharpened_, cannyLow_ * kSharpenedThresholdScale, cannyHigh_ * kSharpenedThresholdScale, kSoftImageGaps});
    }
    if (!found && std::min(width_, height_) >= kHalfSizeMinSide) {
      halveImage(gray_, half_);
      unsharpMask(half_, halfSharpened_, kHalfSharpenSigma, kHalfSharpenAmount, sharpenScratch_);
      found = detect({&halfSharpened_, cannyLow_ * kHalfSizeThresholdScale, cannyHigh_ * kHalfSizeThresholdScale,
                      kSoftImageGaps, kHalfSizeFamilyAngle, true});
    }
    if (found) {
      const pnt map = detectionMap(*found);
      frame.addNameSpace("detection", map.rNs());
      previous_.copyFrom(map);
    }
  } catch (const NumericFailure& failure) {
    lastFailure_ = failure.message;  // this frame simply has no detection
  }
  const auto spent = Clock::now() - start;
  times_.total = std::chrono::duration<double, std::milli>(spent).count();
  elapsed += std::chrono::duration_cast<std::chrono::microseconds>(spent).count();
}

std::optional<Detection> CpuDet::detect(const Search& search) {
  const cImage<float>& gray = *search.gray;
  Clock::time_point mark = Clock::now();
  const bool verbose = getDebugLevel() != 0;
  {
    std::optional<ScopeTimer> timer;
    if (verbose) timer.emplace("canny");
    // The half-size search keeps its own buffers: sharing them would reallocate
    // both sizes in every frame that reaches it.
    CannyWork<float>& work = search.halfSize ? halfCannyWork_ : cannyWork_;
    if (search.halfSize || gradientsOf_ != search.gray) {  // a retry on the same image reuses them
      cannyGradients(gray, kSobelAperture, work);
      gradientMedian_ = medianGradient(work);
      if (!search.halfSize) gradientsOf_ = search.gray;
    }
    // Half the pixels above the low threshold make an edge map of noise, in
    // which no tile is searched for lines (noise_floor.h).
    if (gradientMedian_ > search.cannyLow) {
      times_.edges += millisecondsSince(mark);
      SearchRecord& record = searches_.emplace_back();
      record.cannyLow = search.cannyLow, record.cannyHigh = search.cannyHigh;
      record.sharpened = search.gray != &gray_, record.halfSize = search.halfSize, record.drownedInNoise = true;
      return std::nullopt;
    }
    cannyFromGradients(search.cannyLow, search.cannyHigh, work);
    edgePixels_.collect(work);
    edgesScale_ = search.halfSize ? 2 : 1;
  }
  times_.edges += millisecondsSince(mark);

  // A retry on the same gradients with thresholds no higher only adds edge
  // pixels: the tiles it left alone keep their segments.
  const TileKey key{search.gray, search.cannyLow, search.cannyHigh, search.gaps.projection, search.gaps.trim};
  const bool grown = !search.halfSize && lastTiles_.gray == key.gray && key.low <= lastTiles_.low &&
                     key.high <= lastTiles_.high && key.projectionGap == lastTiles_.projectionGap &&
                     key.trimGap == lastTiles_.trimGap;
  lastTiles_ = search.halfSize ? TileKey{} : key;
  tileSearch_.run(edgePixels_, search.gaps, grown, clusters_);
  times_.tiles += millisecondsSince(mark);

  acceptCorners(clusters_, cornerPoints_, GrayView{gray.dataPtr(), gray.width(), gray.height()});
  if (search.halfSize) cornersToFullSize(clusters_, cornerPoints_, gray_);
  // From here on all is at full size: a half-size search numbers its grid on gray_.
  const GrayView grayView{search.halfSize ? gray_.dataPtr() : gray.dataPtr(), width_, height_};
  orderDirections(clusters_);
  times_.clusters += millisecondsSince(mark);
  searches_.push_back({search.cannyLow, search.cannyHigh, search.gray != &gray_, search.halfSize,
                       edgePixels_.count(), static_cast<int>(cornerPoints_.size()), std::nullopt});

  familyA_.clear();
  familyB_.clear();
  findGridLines(cornerPoints_, clusters_, familyA_, familyB_, search.familyAngle);
  const LineFit meanB = meanLine(familyB_), meanA = meanLine(familyA_);
  completeFamily(familyB_, meanA);
  completeFamily(familyA_, meanB);
  buildGrid(familyA_, familyB_, grid_, grayView);
  snapGrid(grid_, clusters_, okGrid_);
  times_.grid += millisecondsSince(mark);

  latticeNumbering_ = false;
  std::optional<Detection> found = fitGrid(findQuads(familyA_, familyB_, clusters_));
  // The half-size search loses the board's smallest cells and those beside
  // an object, and its numbering by neighbours below needs the grid's whole
  // extent: the corners it missed beside those it found join them
  // (corner_growth.h). Only there: a full-size search of a soft frame would
  // grow enough for a pose from its own, less exact corners before the
  // half-size search refines them.
  if (!found && search.halfSize) {
    searches_.back().grown =
        growCorners(clusters_, cornerPoints_, gray_, {GrayView{gray.dataPtr(), gray.width(), gray.height()}, 2});
    searches_.back().corners += searches_.back().grown;
  }
  // A strong barrel bends the grid lines away from the corners, an object
  // may break them: number the corners by their neighbours instead. Once per
  // frame at full size: the later searches find the same corners, only
  // fewer; the half-size search's own, refined and grown, get their turn.
  // The sharpened search's corners, crossings of segments through a soft
  // frame, are refined on the grey image first, as the half-size ones are.
  const bool numberByNeighbours = !found && (!latticeFitted_ || search.halfSize);
  if (numberByNeighbours && search.gray == &sharpened_) refineCorners(clusters_, cornerPoints_, gray_);
  if (numberByNeighbours && static_cast<int>(cornerPoints_.size()) >= kFitMinCorners &&
      latticeGrid(clusters_, grayView, kFitMinCorners, grid_)) {
    latticeFitted_ = true;
    found = fitLattice();
  }
  times_.fit += millisecondsSince(mark);
  return found;
}

std::optional<Detection> CpuDet::detectCoarse() {
  Clock::time_point mark = Clock::now();
  coarseCorners(gray_, coarseWork_, clusters_, cornerPoints_);
  const GrayView grayView{gray_.dataPtr(), width_, height_};
  acceptCorners(clusters_, cornerPoints_, grayView);
  orderDirections(clusters_);
  SearchRecord record;
  record.coarse = true;
  // The saddles of the smallest cells (the far rim) may merge at quarter
  // size: the corners missed beside those found join them, as after a
  // half-size search. Only a whole board is taken from here (below), so
  // growth is needed only short of one.
  const int whole = board_.cornerCount();
  if (static_cast<int>(cornerPoints_.size()) < whole)
    record.grown = growCorners(clusters_, cornerPoints_, gray_, {grayView, 1});
  record.corners = static_cast<int>(cornerPoints_.size());
  searches_.push_back(record);
  times_.coarse += millisecondsSince(mark);
  if (static_cast<int>(cornerPoints_.size()) < whole) return std::nullopt;
  const CornerGrid grid = grid_, okGrid = okGrid_;
  std::optional<Detection> found;
  // One fit sequence from the numbered corners' quads; where it lands far
  // from the usual field of view or a plain lens, the two trade off: the
  // fits from the lens the quads fit best too, as fitLattice runs them.
  if (latticeGrid(clusters_, grayView, kFitMinCorners, grid_)) {
    latticeNumbering_ = true;
    okGrid_ = grid_;
    found = fitGrid(quadsOfGrid(grid_));
    if (found && (std::fabs(found->pose.angle - kUsualFov) > kUsualFovReach ||
                  std::fabs(found->pose.centerFact - 0.5) > kPlainLensReach))
      found = fitLattice();
  }
  // Only a whole board is taken from here: a frame where some corners are
  // hidden or outside goes to the edge-map search, whose lines reach the
  // corners beside an object and whose fits serve a partial view.
  if (found && std::ranges::count_if(found->corners.cells(), isPresent) != whole) found.reset();
  if (found) {
    edgePixels_ = {};  // this frame has no edge map
    edgesScale_ = 1;
  } else {
    grid_ = grid;
    okGrid_ = okGrid;
  }
  times_.fit += millisecondsSince(mark);
  return found;
}

const cImage<float>& CpuDet::edges() const {
  if (paintedScale_ != edgesScale_ || !(paintedPixels_ == edgePixels_)) {
    paintedPixels_.paint(edges_, 0, paintedScale_);
    edgePixels_.paint(edges_, 255, edgesScale_);
    paintedPixels_ = edgePixels_;
    paintedScale_ = edgesScale_;
  }
  return edges_;
}

std::optional<Detection> CpuDet::fitLattice() {
  latticeNumbering_ = true;
  okGrid_ = grid_;
  const std::vector<QuadPoint> quads = quadsOfGrid(grid_);
  std::optional<Detection> found = fitGrid(quads);
  // The lens may be far from plain: a fit from the factor the quads fit best
  // too, and the better of the two stays.
  const CornerGrid usualGrid = okGrid_;
  okGrid_ = grid_;
  const LensStart lens = bestStartLens(width_, height_, quads, okGrid_);
  const std::optional<Detection> lensFit = fitFrom(quads, lens.fov, lens.centerFact).detection;
  if (lensFit && (!found || lensFit->res < found->res))
    found = lensFit;
  else
    okGrid_ = usualGrid;
  return found;
}

std::optional<Detection> CpuDet::fitGrid(const std::vector<QuadPoint>& quads) {
  const CornerGrid snapped = okGrid_;
  // A first fit that missed the bound leaves its square-term fits for last:
  // from the better field of view below, one term mostly suffices, and
  // then they are not needed.
  const FitAttempt usual = fitFrom(quads, kUsualFov, 0.5f, !quads.empty());
  std::optional<Detection> found = usual.detection;
  // A lens far from the usual field of view leaves the first fit unconverged
  // (or the grid unmatched): start again from the field of view the quads fit best.
  if (!quads.empty() && (!found || usual.firstError >= kAcceptedError)) {
    const CornerGrid usualGrid = okGrid_;
    okGrid_ = snapped;
    const float fov = bestStartFov(width_, height_, quads, okGrid_);
    const FitAttempt other = fov == kUsualFov ? FitAttempt{} : fitFrom(quads, fov);
    if (other.detection)
      found = other.detection;
    else
      okGrid_ = usualGrid;
  }
  if (!found && usual.squareLens) {
    const SquareLensStart& square = *usual.squareLens;
    okGrid_ = square.fitted;
    found = fitSquareLens(square.pose, square.numbered, square.reused);
  }
  return found;
}

CpuDet::FitAttempt CpuDet::fitFrom(const std::vector<QuadPoint>& quads, float fov, float centerFact,
                                   bool deferSquare) {
  FitAttempt attempt;
  const CornerGrid numbered = okGrid_;
  StartPose start = startPose(width_, height_, quads, previous_, cornerPoints_, okGrid_, fov);
  start.pose.centerFact = centerFact;
  if (start.cornerCount < kFitMinCorners) return attempt;
  const FitOutcome fit = fitSequence(width_, height_, start, cornerPoints_, okGrid_);
  attempt.firstError = fit.firstError;
  std::optional<float>& least = searches_.back().fitError;
  if (fit.secondError && (!least || *fit.secondError < *least)) least = fit.secondError;
  // The fit re-matches the corners to its own pose. When that moved most of
  // the grid's labels, the grid was numbered wrong (lines missed and
  // completed at the wrong places, as on a distant board) and the pose fits
  // a page shifted by whole cells: no detection is better than that one.
  const bool numberedRight = quads.empty() || keepsMostLabels(numbered, okGrid_);
  if (fit.secondError && *fit.secondError < kAcceptedError && numberedRight) {
    attempt.detection = accepted(fit.pose, *fit.secondError);
  } else if (fit.secondError && numberedRight && deferSquare && fit.firstError >= kAcceptedError) {
    attempt.squareLens = SquareLensStart{fit.pose, numbered, okGrid_, quads.empty()};
  } else if (fit.secondError && numberedRight) {
    attempt.detection = fitSquareLens(fit.pose, numbered, quads.empty());
  } else if (latticeNumbering_ && !quads.empty()) {
    // A grid numbered by corner neighbours spans the whole board, so its
    // labels hold; a one-term lens that misses a wide lens's edges by more
    // than the re-match reaches moved them. The lens terms start from its
    // own labels instead, and must keep them. From a first fit that missed
    // the bound they have far to go: left to the caller as above, since a
    // start nearer the lens mostly makes them needless.
    okGrid_ = numbered;
    if (deferSquare && fit.firstError >= kAcceptedError)
      attempt.squareLens = SquareLensStart{fit.pose, numbered, numbered, false};
    else
      attempt.detection = fitSquareLens(fit.pose, numbered, false);
  }
  return attempt;
}

std::optional<Detection> CpuDet::fitSquareLens(const CameraPose& pose, const CornerGrid& numbered, bool reused) {
  // A lens the one-term model cannot straighten (a strong barrel across a
  // board that fills the frame) leaves the error above the bound however
  // well the corners fit; the square term takes it when enough corners
  // tell it apart. Frames the one-term fit accepts never get here, so their
  // poses stay as they were.
  // A wide-angle lens (110 degrees and more) grows its scale towards the
  // frame's edges faster than any square term follows: the division term
  // takes it there. Both are fitted and the smaller error stays, so that a
  // wide lens does not keep the square term's poorer fit of its edges.
  const CornerGrid oneTerm = okGrid_;
  std::optional<Detection> best;
  CornerGrid bestGrid = oneTerm;
  for (const LensTerm term : {LensTerm::Square, LensTerm::Division}) {
    okGrid_ = oneTerm;
    const FitOutcome fit = fitWithLensTerm(width_, height_, pose, cornerPoints_, numbered, okGrid_, term);
    std::optional<float>& least = searches_.back().fitError;
    if (fit.secondError && (!least || *fit.secondError < *least)) least = fit.secondError;
    if (fit.secondError && *fit.secondError < kAcceptedError && (!best || *fit.secondError < best->res) &&
        (reused || keepsMostLabels(numbered, okGrid_))) {
      best = accepted(fit.pose, *fit.secondError);
      bestGrid = okGrid_;
    }
  }
  okGrid_ = bestGrid;
  return best;
}

Detection CpuDet::accepted(const CameraPose& pose, float res) const {
  Detection d;
  d.pose = pose;
  d.pose.centerX = width_ / 2;
  d.pose.centerY = height_ / 2;
  d.res = res;
  d.corners = okGrid_;
  dropStrays(width_, height_, pose, kStrayResidual, d.corners);
  return d;
}

}  // namespace quorel
