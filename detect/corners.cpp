/*
 * Turns an edge map into checkerboard corners. EdgePixels::collect lists each row's edge columns
 * and indexes them in blocks of kBlock columns, so findTileSegments can count and list one tile's
 * pixels without scanning whole rows. The tile's segments go to crossTileSegments, which merges
 * the crossings of segment pairs into CornerCluster sums. acceptCorners then keeps the clusters
 * that pass the grey-image X-corner test, and orderDirections swaps directions so that every dir1
 * belongs to one family of lines. Clusters and cornerPoints stay parallel, index for index.
 */
#include "detect/corners.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "detect/angles.h"

namespace quorel {

using Imath::V2f;

namespace {

constexpr float kEdgeValue = 100;  // edge map values above this are edge pixels
// A tile needs this many edge pixels before a line is looked for, and a line must keep runs of at
// least kTileMinRun points.
constexpr int kTileMinVotes = 35;
constexpr unsigned kTileMinRun = 30;
// A tile whose pixels are edge pixels more than this often shows texture or
// amplified noise, not the board's edges (thin lines, a few per tile); the
// line search's work grows with the square of its points, and a frame of
// such tiles took half a second.
constexpr float kTileMaxEdgeShare = 0.25f;
constexpr float kMergeDistance = 6;          // pixels
constexpr float kDirectionMatch = kPiF / 8;  // 22.5 degrees
constexpr float kSampleDistance = 3;         // pixels from the corner
// Grey-level differences for isXCorner: opposite samples must differ by less than kOppositeAlike,
// neighbouring samples by more than kNeighboursDiffer.
constexpr float kOppositeAlike = 80;
constexpr float kNeighboursDiffer = 110;

}  // namespace

float GrayView::blockMean(float row, float col) const {
  // Written as a negated test so that a NaN row or column fails it and yields 0; the upper bounds
  // leave room for the block's second row and column.
  if (!(row >= 0 && row <= static_cast<float>(height - 2) && col >= 0 && col <= static_cast<float>(width - 2)))
    return 0;
  const int r = static_cast<int>(row), c = static_cast<int>(col);
  const float* p = data + static_cast<std::ptrdiff_t>(r) * width + c;
  return (p[0] + p[1] + p[width] + p[width + 1]) / 4;
}

// Columns are pushed in rising x within each row, which indexBlocks and firstFrom rely on;
// rowStart_ starts with 0 and gains one entry per row, so height() is its size minus one.
void EdgePixels::collect(const cImage<float>& edges) {
  width_ = edges.width();
  rowStart_.assign(1, 0);
  columns_.clear();
  for (int y = 0; y < edges.height(); ++y) {
    const float* row = edges[y];
    for (int x = 0; x < width_; ++x)
      if (row[x] > kEdgeValue) columns_.push_back(x);
    rowStart_.push_back(static_cast<int>(columns_.size()));
  }
  indexBlocks();
}

void EdgePixels::collect(const CannyWork<float>& work) {
  width_ = work.gx.width();
  cannyEdgeColumns(work, rowStart_, columns_);
  indexBlocks();
}

void EdgePixels::indexBlocks() {
  // Rounds up: a width of 100 gives 5 blocks and a stride of 6, and the extra entry points at or
  // past the row's end.
  blocks_ = (width_ + kBlock - 1) / kBlock;
  const std::size_t stride = static_cast<std::size_t>(blocks_) + 1;
  blockStart_.resize(stride * static_cast<std::size_t>(height()));
  for (int y = 0; y < height(); ++y) {
    int at = rowStart_[y];
    for (int b = 0; b <= blocks_; ++b) {
      while (at < rowStart_[y + 1] && columns_[at] < b * kBlock) ++at;
      blockStart_[y * stride + b] = at;
    }
  }
}

int EdgePixels::firstFrom(int y, int x) const {
  if (x <= 0) return rowStart_[y];
  if (x >= width_) return rowStart_[y + 1];
  // Starts at the first pixel of x's block and steps over the few left of x: for x = 50, block 2
  // starts at column 48, so pixels at 48 and 49 are skipped.
  int at = blockStart_[y * (static_cast<std::size_t>(blocks_) + 1) + x / kBlock];
  while (at < rowStart_[y + 1] && columns_[at] < x) ++at;
  return at;
}

void EdgePixels::paint(cImage<float>& image, float value, int scale) const {
  assert(scale == 1 || scale == 2);
  assert(height() <= 0 || (image.width() / scale == width_ && image.height() / scale == height()));
  for (int y = 0; y < height(); ++y)
    for (int k = rowStart_[y]; k < rowStart_[y + 1]; ++k)
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) *image.address(y * scale + dy, columns_[k] * scale + dx) = value;
}

void EdgePixels::appendTile(int x0, int y0, int x1, int y1, std::vector<V2f>& points) const {
  for (int y = std::max(y0, 0); y < std::min(y1, height()); ++y) {
    const int* const first = columns_.data() + firstFrom(y, x0);
    // Guards against x1 < x0, which would make the count negative.
    const int* const last = std::max(first, columns_.data() + firstFrom(y, x1));
    std::size_t at = points.size();
    points.resize(at + static_cast<std::size_t>(last - first));
    for (const int* x = first; x != last; ++x) points[at++] = {static_cast<float>(*x), static_cast<float>(y)};
  }
}

int EdgePixels::countTile(int x0, int y0, int x1, int y1) const {
  int count = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, height()); ++y)
    count += std::max(0, firstFrom(y, x1) - firstFrom(y, x0));
  return count;
}

void findTileSegments(const EdgePixels& edges, int x0, int y0, TileWork& work, std::vector<LineFit>& segments,
                      const SegmentGaps& gaps) {
  segments.clear();
  std::vector<V2f>& points = work.points;
  std::vector<LineFit>& lines = work.lines;
  points.clear();
  lines.clear();
  // Counted before they are listed: most tiles hold too few edge pixels for
  // a line (the line finder needs kTileMinVotes) or, in noise, too many.
  const int count = edges.countTile(x0, y0, x0 + kTileSize, y0 + kTileSize);
  // The tile clipped to the map, so the edge share is measured against pixels that exist: a tile
  // starting 24 columns before the right edge is 24 wide.
  const int width = std::min(x0 + kTileSize, edges.width()) - x0, height = std::min(y0 + kTileSize, edges.height()) - y0;
  if (count < kTileMinVotes || static_cast<float>(count) > kTileMaxEdgeShare * static_cast<float>(width * height)) return;
  edges.appendTile(x0, y0, x0 + kTileSize, y0 + kTileSize, points);
  findLinesByProjection(work.histogram, lines, points, kTileMinVotes, kTileMinRun, gaps.projection);
  for (LineFit& line : lines) {  // each comes fitted to its points
    if (line.size() == 0) continue;
    if (line.size() >= 2 && line.keepPointsWithin(1)) line.fit();
    line.sortFitted();
    line.refitReordered();
    line.keepLongRunsOfFitted(gaps.trim, kTileMinRun);
    if (line.size() > 0) segments.push_back(std::move(line));
  }
}

namespace {

bool matches(float angle1, float angle2) { return lineAngleDiff(angle1 - angle2) < kDirectionMatch; }

// n has count 1, so its sums are its position. It is merged into every matching cluster within
// kMergeDistance, possibly several. Its directions are paired crosswise when they match the
// cluster's the other way round, and it becomes a new cluster only when none absorbed it.
void mergeCrossing(const CornerCluster& n, std::vector<CornerCluster>& clusters) {
  const float nA = angleOf(n.dir1), nB = angleOf(n.dir2);
  bool absorbed = false;
  for (CornerCluster& c : clusters) {
    const V2f at = c.position();
    if (!(planeLength(n.sumX - at.x, n.sumY - at.y) < kMergeDistance)) continue;
    const float cA = angleOf(c.dir1), cB = angleOf(c.dir2);
    V2f first(0, 0), second(0, 0);
    if (matches(nA, cA) && matches(nB, cB)) {
      first = n.dir1, second = n.dir2;
    } else if (matches(nA, cB) && matches(nB, cA)) {
      first = n.dir2, second = n.dir1;
    } else {
      continue;
    }
    c.sumX += n.sumX, c.sumY += n.sumY, c.count += 1;
    c.dir1 = alignedAdd(c.dir1, first);
    c.dir2 = alignedAdd(c.dir2, second);
    absorbed = true;
  }
  if (!absorbed) clusters.push_back(n);
}

}  // namespace

void crossTileSegments(const std::vector<LineFit>& segments, std::vector<CornerCluster>& clusters) {
  // Kept between calls so that each tile reuses its storage.
  thread_local std::vector<float> folded;  // each segment's direction modulo pi
  folded.clear();
  for (const LineFit& s : segments) folded.push_back(foldAngle(s.direction()));
  for (std::size_t i = 0; i < segments.size(); ++i)
    for (std::size_t j = i; j < segments.size(); ++j) {
      const LineFit& s = segments[i];
      const LineFit& t = segments[j];
      if (!(lineAngleDiff(folded[i] - folded[j]) > kPiF / 4)) continue;
      const std::optional<V2f> at = lineCrossing(s, t);
      if (!at) continue;
      CornerCluster n;
      n.count = 1;
      n.sumX = at->x;
      n.sumY = at->y;
      // Each direction is the line's (a, b) rotated by 90 degrees.
      n.dir1 = {-s.b, s.a};
      n.dir2 = {-t.b, t.a};
      mergeCrossing(n, clusters);
    }
}

bool isXCorner(float x, float y, float angle, const GrayView& gray) {
  float samples[4];
  float phi = angle + kPiF / 4;
  for (float& sample : samples) {
    // Half a pixel is taken off before truncating, so the 2 x 2 block that blockMean truncates to
    // again straddles the sample point instead of starting at it.
    const float row = std::trunc(kSampleDistance * std::cos(phi) + (y - 0.5f)) + 0.5f;
    const float col = std::trunc(x - kSampleDistance * std::sin(phi) - 0.5f) + 0.5f;
    sample = gray.blockMean(row, col);
    phi += kPiF / 2;
  }
  // Samples 0 and 2 are opposite, as are 1 and 3. For example, 200, 40, 190, 50 passes: the
  // opposite pairs differ by 10, the neighbours by 160 and 140.
  return std::fabs(samples[0] - samples[2]) < kOppositeAlike && std::fabs(samples[1] - samples[3]) < kOppositeAlike &&
         std::fabs(samples[0] - samples[1]) > kNeighboursDiffer &&
         std::fabs(samples[2] - samples[3]) > kNeighboursDiffer;
}

bool isXCornerOfCluster(const CornerCluster& c, const GrayView& gray) {
  const V2f m = c.position();
  const float angle1 = angleOf(c.dir1), angle2 = angleOf(c.dir2);
  if (isXCorner(m.x, m.y, angle1, gray) || isXCorner(m.x, m.y, angle2, gray)) return true;
  // Seen at a slant, the edges of a corner no longer cross at right angles:
  // 45 degrees off one edge lies close to the other, and the samples there
  // fall on it. Sampled along the bisectors of the two edges they do not.
  const float bisector = angle1 + signedAngleDiff(angle2 - angle1) / 2;
  // isXCorner adds 45 degrees, so the samples fall on the bisector and its perpendicular, midway
  // between the two edges.
  return isXCorner(m.x, m.y, bisector - kPiF / 4, gray);
}

// Keeps the passing clusters in their order and rebuilds cornerPoints to match them index for
// index.
void acceptCorners(std::vector<CornerCluster>& clusters, std::vector<V2f>& cornerPoints, const GrayView& gray) {
  std::vector<CornerCluster> accepted;
  cornerPoints.clear();
  for (const CornerCluster& c : clusters) {
    const V2f m = c.position();
    if (isXCornerOfCluster(c, gray)) {
      accepted.push_back(c);
      cornerPoints.push_back(m);
    }
  }
  clusters = std::move(accepted);
}

void orderDirections(std::vector<CornerCluster>& clusters) {
  V2f sum(0, 0);
  for (const CornerCluster& c : clusters) {
    // alignedAdd lets opposite-pointing directions of the same line add up instead of cancelling.
    sum = alignedAdd(sum, c.dir1);
    sum = alignedAdd(sum, c.dir2);
  }
  const float dominant = angleOf(sum);
  for (CornerCluster& c : clusters) {
    const float f1 = signedAngleDiff(angleOf(c.dir1) - dominant), f2 = signedAngleDiff(angleOf(c.dir2) - dominant);
    // With f1 = 90 and f2 = -5 degrees, dir1 and dir2 are swapped, so dir1 lies on the side below
    // the dominant direction.
    if (f1 > f2) std::swap(c.dir1, c.dir2);
  }
}

}  // namespace quorel
