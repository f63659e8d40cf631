/*
 * Checks the grid stage of the detection on exact projections of a board whose corner grid the
 * tests expect to be 7 rows by 12 columns, so 84 corners. One synthetic pose yields every true
 * corner, the row and column lines fitted through them, and one single-point cluster per corner.
 * The tests feed these to the grid building, line completion, deduplication, snapping and quad
 * search. They check that the corners come back, that wrong line counts leave the output grid as
 * it was, where a missing line goes, and which clusters snapping and quad search accept.
 */
#include "detect/grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "detect/pose_fit.h"
#include "geometry/pose_matrix.h"

namespace quorel {

namespace {

// The corner pixels of a board seen at 45 degrees, and the row and column
// lines through them.
struct SyntheticGrid {
  // truth[r][c] is the projection of board point (c, r, 0); every test compares its results
  // against these positions.
  CornerGrid truth;
  std::vector<LineFit> rows, columns;
  // One cluster per corner with count 1, so its sums are simply the corner position.
  std::vector<CornerCluster> clusters;

  SyntheticGrid() {
    CameraPose p;
    p.alpha = 0.2f;
    p.beta = 0.7f;
    p.translateX = -5.5f;
    p.translateY = -3;
    p.translateZ = -22;
    // A 640 x 480 frame, the size of the uniform gray images the tests pass alongside the lines.
    const PoseMatrix m = PoseMatrix::forFrame(640, 480, p);
    rows.resize(kGridRows);
    columns.resize(kGridColumns);
    for (int r = 0; r < kGridRows; ++r)
      for (int c = 0; c < kGridColumns; ++c) {
        const Imath::V2d q = m.project(c, r, 0);
        truth[r][c] = {static_cast<float>(q[0]), static_cast<float>(q[1])};
        rows[r].points.push_back(truth[r][c]);
        columns[c].points.push_back(truth[r][c]);
        CornerCluster k;
        k.count = 1;
        k.sumX = truth[r][c].x, k.sumY = truth[r][c].y;
        clusters.push_back(k);
      }
    // Fitted only after the loop, once each line holds all of its corners.
    for (LineFit& l : rows) l.fit();
    for (LineFit& l : columns) l.fit();
  }
};

// The shape the completion test expects of an inserted line: all three coefficients zero and no
// points.
bool isEmptyLine(const LineFit& l) { return l.a == 0 && l.b == 0 && l.c == 0 && l.points.empty(); }

}  // namespace

TEST(GridTest, SevenAndTwelveInEitherAssignment) {
  const SyntheticGrid s;
  // A uniform 128 image of the frame's size, so the image adds no edges of its own.
  std::vector<float> flat(640 * 480, 128.0f);
  const GrayView gray{flat.data(), 640, 480};
  for (bool rowsFirst : {true, false}) {
    // Passed in both orders; the size checks after buildGrid show that the family of 12 ends up in
    // a whichever family came in first.
    std::vector<LineFit> a = rowsFirst ? s.rows : s.columns, b = rowsFirst ? s.columns : s.rows;
    CornerGrid grid = missingGrid();
    ASSERT_TRUE(buildGrid(a, b, grid, gray));
    EXPECT_EQ(a.size(), 12u);  // column lines
    EXPECT_EQ(b.size(), 7u);   // row lines
    // Every crossing is a true corner, each once.
    int matched = 0;
    // Every pair of grid cell and true corner closer than 0.05 px counts; 84 is 7 x 12, so no
    // crossing is missed or off by more.
    for (const Imath::V2f& p : grid.cells())
      for (const Imath::V2f& t : s.truth.cells()) matched += std::hypot(p.x - t.x, p.y - t.y) < 0.05f;
    EXPECT_EQ(matched, 84);
  }
}

TEST(GridTest, WrongLineCountsGiveNoGridAndKeepTheOldOne) {
  const SyntheticGrid s;
  std::vector<float> flat(640 * 480, 128.0f);
  const GrayView gray{flat.data(), 640, 480};
  CornerGrid grid = missingGrid();
  // A marker cell that a failed build must leave untouched.
  grid[3][3] = {1, 2};
  // Too few column lines, too few row lines, and 7 column lines where 12 are needed.
  for (auto [rowCount, columnCount] : {std::pair{7, 11}, std::pair{6, 12}, std::pair{7, 7}}) {
    std::vector<LineFit> a(s.rows.begin(), s.rows.begin() + rowCount);
    std::vector<LineFit> b(s.columns.begin(), s.columns.begin() + std::min(columnCount, 12));
    if (columnCount == 7) b.resize(7);
    EXPECT_FALSE(buildGrid(a, b, grid, gray));
    // A failed build also empties both line families.
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(grid[3][3].x, 1);
  }
}

TEST(GridTest, MissingLineIsInsertedWhereTheSpacingJumps) {
  const SyntheticGrid s;
  std::vector<LineFit> columns = s.columns;
  // Dropping the sixth column line leaves a double gap between the lines on either side of it.
  columns.erase(columns.begin() + 5);
  // The mean of the row lines serves as the transversal that every column line crosses.
  const LineFit transversal = meanLine(s.rows);
  completeFamily(columns, transversal);
  ASSERT_EQ(columns.size(), 12u);
  int empty = 0, emptyAt = -1;
  for (int i = 0; i < 12; ++i)
    if (isEmptyLine(columns[i])) ++empty, emptyAt = i;
  EXPECT_EQ(empty, 1);
  EXPECT_TRUE(emptyAt == 5 || emptyAt == 6) << emptyAt;  // counted from either end
}

TEST(GridTest, CompletionLeavesDegenerateFamiliesAlone) {
  const SyntheticGrid s;
  const LineFit transversal = meanLine(s.rows);
  // Completion must neither add nor drop a line when all crossings coincide.
  std::vector<LineFit> same(7, s.columns[4]);  // every crossing at one point
  completeFamily(same, transversal);
  EXPECT_EQ(same.size(), 7u);
  // Five of the twelve column lines: the family must stay at five.
  std::vector<LineFit> few(s.columns.begin(), s.columns.begin() + 5);
  completeFamily(few, transversal);
  EXPECT_EQ(few.size(), 5u);
  std::vector<LineFit> parallel(6, s.rows[0]);  // parallel to the transversal: no crossings
  completeFamily(parallel, transversal);
  EXPECT_EQ(parallel.size(), 6u);
}

TEST(GridTest, DeduplicationIgnoresTheSignOfTheCoefficients) {
  LineFit l;
  l.a = 1, l.b = -0.5f, l.c = 30;
  l.points = {{0, 0}, {1, 1}};
  LineFit flipped = l;
  // Negated coefficients with c only 0.2 apart describe the same line up to sign, so the two must
  // merge; other differs by 10 in c and stays separate.
  flipped.a = -1, flipped.b = 0.5f, flipped.c = -30.2f;
  flipped.points.push_back({2, 2});
  LineFit other = l;
  other.c = 40;
  std::vector<LineFit> family = {l, flipped, other};
  deduplicate(family);
  ASSERT_EQ(family.size(), 2u);
  EXPECT_EQ(family[0].size(), 3u);  // the one with more points stays
  EXPECT_EQ(family[1].c, 40);
}

TEST(GridTest, SnapGridTakesCornersWithinTwoAndAHalfPixels) {
  CornerGrid grid = missingGrid();
  grid[0][0] = {100, 100};
  grid[1][1] = {200, 100};
  // A NaN cell has no position to snap from and must come out kMissing.
  grid[2][2] = {NAN, 100};
  // Clusters are given as count, summed x and summed y; with a count of 1 the sums are the
  // position itself, and 1.5 px in x and y is sqrt(4.5), about 2.12 px.
  std::vector<CornerCluster> clusters(2);
  clusters[0] = {1, 101.5f, 101.5f, {}, {}};  // 2.12 px away
  clusters[1] = {1, 202.5f, 100, {}, {}};     // 2.5 px away: too far
  CornerGrid ok;
  snapGrid(grid, clusters, ok);
  EXPECT_EQ(ok[0][0].x, 101.5f);
  EXPECT_EQ(ok[1][1].x, kMissing);
  EXPECT_EQ(ok[2][2].x, kMissing);
  // Cells never set in the input also come out kMissing.
  EXPECT_EQ(ok[6][11].x, kMissing);
}

TEST(QuadTest, QuadsAreEnumeratedAndNeedThreeSnappedCorners) {
  const SyntheticGrid s;
  // With every corner present as a cluster, 48 quads come back; the entries checked below pin the
  // order in which findQuads returns them.
  const std::vector<QuadPoint> quads = findQuads(s.columns, s.rows, s.clusters);
  ASSERT_EQ(quads.size(), 48u);  // (c, r) = (3, 2), (3, 1), (3, 0), (2, 2), ... (0, 0)
  EXPECT_EQ(quads[0].column, 3);
  EXPECT_EQ(quads[0].row, 2);
  EXPECT_EQ(quads[1].column, 3);
  EXPECT_EQ(quads[1].row, 4);
  EXPECT_EQ(quads[2].column, 8);
  EXPECT_EQ(quads[4].row, 1);
  EXPECT_EQ(quads[47].column, 11);
  EXPECT_EQ(quads[47].row, 0);

  // Only the corners of quad (0, 0): two of them found -> no quad, three -> one.
  for (auto [found, expected] : {std::pair{2, 0u}, std::pair{3, 4u}}) {
    const Imath::V2f corners[4] = {s.truth[0][0], s.truth[6][0], s.truth[6][11], s.truth[0][11]};
    std::vector<CornerCluster> some;
    // Clusters sit 1 px to the right of the board's four outer corners, and only the first found
    // of them are given.
    for (int i = 0; i < found; ++i) some.push_back({1, corners[i].x + 1, corners[i].y, {}, {}});
    const std::vector<QuadPoint> q = findQuads(s.columns, s.rows, some);
    EXPECT_EQ(q.size(), expected) << found;
  }
}

}  // namespace quorel
