/*
 * Turns accepted corners into a numbered grid of the board. findGridLines finds candidate lines by
 * projection, refits them to nearby corners and splits the clusters along each line into two
 * families by which of their directions runs along it; deduplicate merges near-identical lines.
 * completeFamily inserts empty lines where the crossings with a transversal show a gap in spacing.
 * buildGrid needs family sizes equal to the board's rows and columns, crosses the lines into grid
 * positions and lets numberGrid reverse rows or columns by cell brightness and handedness.
 * snapGrid then replaces each crossing with a nearby detected corner.
 */
#include "detect/grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "detect/angles.h"
#include "detect/projection_lines.h"

namespace quorel {

using Imath::V2f;

namespace {

constexpr int kLineAngles = 35, kLineBins = 70;
constexpr int kLineMinVotes = 2;
constexpr unsigned kLineMinRun = 2;
constexpr float kLineGap = 230;
constexpr float kLineReach = 3.5f;     // px: corners taken into a candidate line
constexpr float kFamilyReach = 2.5f;   // px: corners that vote for a family line
constexpr std::size_t kFamilyMinPoints = 3;
constexpr std::size_t kCompletionMinLines = 6;
constexpr float kRatioJump = 0.3f;  // spacing ratio change that means a missed line
constexpr float kRatioAlike = 0.1f;
// completeFamily's walk stops at this many positions, so at most 22 lines, inserted ones included,
// come out.
constexpr int kMaxLinePositions = 22;
constexpr float kSnapDistance = 2.5f;

float length(V2f a, V2f b) { return planeLength(a.x - b.x, a.y - b.y); }

// A line a x + b y + c = 0 and its negation are the same line, so the coefficients are compared
// with both signs.
bool nearlySame(const LineFit& f, const LineFit& o) {
  auto squared = [](float x, float y, float z) { return x * x + y * y + z * z; };
  return squared(f.a - o.a, f.b - o.b, f.c - o.c) < 1 || squared(f.a + o.a, f.b + o.b, f.c + o.c) < 1;
}

}  // namespace

// Each line is compared with every kept one. A match replaces the kept line only when it has more
// points, so on a tie the earlier stays. An unmatched line is kept in input order.
void deduplicate(std::vector<LineFit>& family) {
  std::vector<LineFit> out;
  for (const LineFit& f : family) {
    bool matched = false;
    for (LineFit& o : out)
      if (nearlySame(f, o)) {
        matched = true;
        if (o.size() < f.size()) o = f;
      }
    if (!matched) out.push_back(f);
  }
  family = std::move(out);
}

void findGridLines(const std::vector<V2f>& cornerPoints, const std::vector<CornerCluster>& clusters,
                   std::vector<LineFit>& familyA, std::vector<LineFit>& familyB, float familyAngle) {
  std::vector<LineFit> lines;
  ProjectionHistogram histogram(kLineAngles, kLineBins);
  findLinesByProjection(histogram, lines, cornerPoints, kLineMinVotes, kLineMinRun, kLineGap);
  for (LineFit& line : lines) {
    // A candidate with two points or more is refit to every corner near it. scaledDistance below
    // reach × norm is the same pixel test as the scaledDistance / norm below reach used further
    // down.
    if (line.size() >= 2) {
      line.points.clear();
      const LineFit reference = line;
      for (const V2f& p : cornerPoints)
        if (reference.scaledDistance(p.x, p.y) < kLineReach * reference.norm) line.points.push_back(p);
      line.fit();
    }
    const float along = foldAngle(line.direction());
    LineFit groupA, groupB;
    for (const CornerCluster& c : clusters) {
      const V2f m = c.position();
      // Written as !(… < …) so that a NaN distance also skips the cluster.
      if (!(line.scaledDistance(m.x, m.y) / line.norm < kFamilyReach)) continue;
      // A cluster joins both groups when both its directions run along the line.
      if (lineAngleDiff(along - angleOf(c.dir1)) < familyAngle) groupA.points.push_back(m);
      if (lineAngleDiff(along - angleOf(c.dir2)) < familyAngle) groupB.points.push_back(m);
    }
    for (auto [group, family] : {std::pair{&groupA, &familyA}, std::pair{&groupB, &familyB}})
      if (group->size() >= kFamilyMinPoints) {
        group->fit();
        family->push_back(std::move(*group));
      }
  }
  deduplicate(familyA);
  deduplicate(familyB);
}

// Each line enters with the sign that makes a² + b² of the running sum larger, so opposite-signed
// copies of one line add instead of cancelling. The first line ties against the zero sum and
// enters negated. The sum is not divided by the count, and only norm2 and norm are derived from a
// and b.
LineFit meanLine(const std::vector<LineFit>& family) {
  LineFit m;
  for (const LineFit& l : family) {
    const float pa = m.a + l.a, pb = m.b + l.b, ma = m.a - l.a, mb = m.b - l.b;
    const float sign = pa * pa + pb * pb > ma * ma + mb * mb ? 1.0f : -1.0f;
    m.a += sign * l.a, m.b += sign * l.b, m.c += sign * l.c;
  }
  m.norm2 = m.a * m.a + m.b * m.b;
  m.norm = std::sqrt(m.norm2);
  return m;
}

void completeFamily(std::vector<LineFit>& family, const LineFit& transversal) {
  if (family.size() < kCompletionMinLines) return;
  const LineFit& t = transversal;
  LineFit q;
  for (const LineFit& l : family)
    if (const std::optional<V2f> p = lineCrossing(t, l)) q.points.push_back(*p);
  // Two spacing ratios need four crossings.
  if (q.size() < 4) return;
  q.sortAlongLine();
  std::vector<V2f> p = q.points;
  for (std::size_t i = 0; i + 1 < p.size(); ++i)
    if (length(p[i], p[i + 1]) == 0) return;  // coinciding crossings: spacing ratios are meaningless

  auto ratios = [](const std::vector<V2f>& s) {
    return std::pair{length(s[1], s[0]) / length(s[2], s[1]), length(s[2], s[1]) / length(s[3], s[2])};
  };
  // Forward ratios come from the first four crossings and backward ones from the last four. The
  // order is reversed when the forward pair is uneven, or when both forward ratios are below
  // backward ones that agree, so the walk starts where consecutive spacings agree.
  const auto [f1, f2] = ratios(p);
  std::vector<V2f> reversed(p.rbegin(), p.rend());
  const auto [b1, b2] = ratios(reversed);
  float running = f1;
  if ((f1 < b1 && f2 < b2 && std::fabs(b1 - b2) < kRatioAlike) || std::fabs(f1 - f2) >= kRatioAlike) {
    p = std::move(reversed);
    running = b1;
  }

  // Example: crossings at 0, 10, 20, 30, 50, 60 px give f1 = f2 = 1, so the order stays and
  // running = 1. At i = 4, r = 10 / 20 = 0.5 jumps, so 30 + 10 / 1 = 40 is inserted. positions
  // becomes 0, 1, 2, 3, -1, 5, 6: seven lines from six.
  std::vector<int> positions = {0, 1};
  for (int i = 2; i < static_cast<int>(p.size()) && i != kMaxLinePositions; ++i) {
    const float r = length(p[i - 2], p[i - 1]) / length(p[i - 1], p[i]);
    if (!std::isfinite(r)) return;  // a predicted point fell on a crossing
    if (std::fabs(r - running) >= kRatioJump) {
      V2f step{p[i - 1].x - p[i - 2].x, p[i - 1].y - p[i - 2].y};
      // running is the previous spacing over the next, so the previous step divided by it predicts
      // the next spacing.
      if (running != 0) step = {step.x / running, step.y / running};
      // Insertions happen only at index i, past every index already stored in positions, so those
      // indices still name the same crossings.
      p.insert(p.begin() + i, V2f{p[i - 1].x + step.x, p[i - 1].y + step.y});
      positions.push_back(-1);
    } else {
      positions.push_back(i);
      // Averaging halves the weight of every older ratio at each accepted step.
      running = (r + running) / 2;
    }
  }

  std::vector<LineFit> rebuilt;
  // A kept position takes every family line within kLineReach of its crossing, so it may add none
  // or several. An inserted position adds one empty LineFit.
  for (int position : positions) {
    if (position < 0) {
      rebuilt.emplace_back();
      continue;
    }
    const V2f at = p[position];
    for (const LineFit& l : family)
      if (l.scaledDistance(at.x, at.y) / l.norm < kLineReach) rebuilt.push_back(l);
  }
  family = std::move(rebuilt);
}

namespace {

// The lines follow the grid when there are any (a grid of corners alone has none).
void reverseRows(std::vector<LineFit>& rows, CornerGrid& grid) {
  // The middle row of an odd count stays in place. rows, when not empty, needs grid.rows()
  // entries.
  const int n = grid.rows();
  for (int r = 0; r < n / 2; ++r) {
    if (!rows.empty()) std::swap(rows[r], rows[n - 1 - r]);
    const std::span<V2f> top = grid[r], bottom = grid[n - 1 - r];
    std::swap_ranges(top.begin(), top.end(), bottom.begin());
  }
}

void reverseColumns(std::vector<LineFit>& columns, CornerGrid& grid) {
  const int n = grid.columns();
  for (int c = 0; c < n / 2; ++c) {
    if (!columns.empty()) std::swap(columns[c], columns[n - 1 - c]);
    for (int r = 0; r < grid.rows(); ++r) std::swap(grid[r][c], grid[r][n - 1 - c]);
  }
}

// Even cells (row + column even) must not be brighter on average.
bool evenCellsBrighter(const CornerGrid& grid, const GrayView& gray) {
  // The cell between rows r, r+1 and columns c-1, c is sampled at the midpoint of its diagonal
  // corners, rounded to a pixel centre. Cells with a missing corner are skipped. With no sampled
  // cell of a parity, that mean is NaN and the result is false.
  double sum[2] = {0, 0};
  int count[2] = {0, 0};
  for (int r = 0; r < grid.rows() - 1; ++r)
    for (int c = 1; c < grid.columns(); ++c) {
      const V2f a = grid[r][c - 1], b = grid[r + 1][c];
      if (!isPresent(a) || !isPresent(b)) continue;
      const V2f m{(a.x + b.x) / 2, (a.y + b.y) / 2};
      const int odd = (r + c) % 2;
      sum[odd] += gray.blockMean(std::trunc(m.y) + 0.5f, std::trunc(m.x) + 0.5f);
      ++count[odd];
    }
  return sum[0] / count[0] > sum[1] / count[1];
}

// Columns and rows must turn the other way round than x and y of the image.
// The steps come from the first row and the first column that have two
// neighbouring corners (row 0 and column 0 of a grid of lines), the column
// step from the first half of the row.
bool rightHanded(const CornerGrid& grid) {
  // Within the chosen row, the last neighbouring pair in its first half sets the step; likewise
  // the last pair down the chosen column.
  V2f colStep(0, 0), rowStep(0, 0);
  bool found = false;
  for (int r = 0; r < grid.rows() && !found; ++r)
    for (int c = 1; c <= grid.columns() / 2; ++c)
      if (isPresent(grid[r][c]) && isPresent(grid[r][c - 1])) {
        colStep = {grid[r][c].x - grid[r][c - 1].x, grid[r][c].y - grid[r][c - 1].y};
        found = true;
      }
  found = false;
  for (int c = 0; c < grid.columns() && !found; ++c)
    for (int r = 0; r + 1 < grid.rows(); ++r)
      if (isPresent(grid[r + 1][c]) && isPresent(grid[r][c])) {
        rowStep = {grid[r + 1][c].x - grid[r][c].x, grid[r + 1][c].y - grid[r][c].y};
        found = true;
      }
  // Example: colStep (10, 0) and rowStep (0, 10) give 100 > 0, the image's own turn, so numberGrid
  // reverses one axis.
  return colStep.x * rowStep.y - colStep.y * rowStep.x > 0;
}

}  // namespace

void numberGrid(CornerGrid& grid, const GrayView& gray, std::vector<LineFit>& rows, std::vector<LineFit>& columns) {
  // Reversing an odd count of rows (or columns) changes which cells are even.
  const bool colourTurnsRows = grid.rows() % 2 == 1 || grid.columns() % 2 == 0;
  if (evenCellsBrighter(grid, gray)) {
    if (colourTurnsRows)
      reverseRows(rows, grid);
    else
      reverseColumns(columns, grid);
  }
  // The handedness fix reverses the other axis than the colour fix. On the admitted boards that
  // axis has an even count, and reversing it keeps every cell's colour, so this step never undoes
  // the first.
  if (rightHanded(grid)) {
    if (colourTurnsRows)
      reverseColumns(columns, grid);
    else
      reverseRows(rows, grid);
  }
}

bool buildGrid(std::vector<LineFit>& familyA, std::vector<LineFit>& familyB, CornerGrid& grid, const GrayView& gray) {
  std::vector<LineFit> rows, columns;
  const std::size_t rowCount = static_cast<std::size_t>(grid.rows()),
                    columnCount = static_cast<std::size_t>(grid.columns());
  // When rows equal columns, this first branch always wins.
  if (familyA.size() == rowCount && familyB.size() == columnCount) {
    rows = familyA, columns = familyB;
  } else if (familyA.size() == columnCount && familyB.size() == rowCount) {
    rows = familyB, columns = familyA;
  } else {
    familyA.clear();
    familyB.clear();
    return false;
  }
  for (int r = 0; r < grid.rows(); ++r)
    for (int c = 0; c < grid.columns(); ++c)
      grid[r][c] = lineCrossing(columns[c], rows[r]).value_or(V2f(kMissing, kMissing));
  numberGrid(grid, gray, rows, columns);
  // The lines were reordered with the grid, so familyA[c] and familyB[r] cross at grid[r][c].
  familyA = std::move(columns);
  familyB = std::move(rows);
  return true;
}

void snapGrid(const CornerGrid& grid, const std::vector<CornerCluster>& clusters, CornerGrid& okGrid) {
  okGrid = missingGrid(grid.board());
  // Every cluster is tried at every position, so the cost grows as positions × clusters.
  for (int r = 0; r < grid.rows(); ++r)
    for (int c = 0; c < grid.columns(); ++c)
      for (const CornerCluster& cluster : clusters) {
        const V2f m = cluster.position();
        if (length(m, grid[r][c]) < kSnapDistance) okGrid[r][c] = m;
      }
}

}  // namespace quorel
