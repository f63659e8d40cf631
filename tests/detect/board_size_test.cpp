// The board size: its text form, and the detection of boards of other sizes
// on synthetic frames rendered with that board.

#include "detect/board_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "detect/cpu_det.h"
#include "tests/detect/synth_views.h"

namespace quorel {

namespace {

TEST(BoardSize, TextIsTwoCountsInEitherOrderWithinTheLimits) {
  const struct {
    const char* text;
    std::optional<BoardSize> board;
  } cases[] = {
      {"12x7", BoardSize{12, 7}},   {"7x12", BoardSize{12, 7}}, {"9X6", BoardSize{9, 6}},
      {"6x9", BoardSize{9, 6}},     {"8x5", BoardSize{8, 5}},   {"30x30", std::nullopt},
      {"3x14", BoardSize{14, 3}},   {"13x3", std::nullopt},     {"2x16", std::nullopt},
      {"7x7", std::nullopt},        {"8x6", std::nullopt},      {"9x7", std::nullopt},
      {"16x15", BoardSize{16, 15}}, {"17x6", std::nullopt},
      {"31x6", std::nullopt},       {"3x16", BoardSize{16, 3}},     {"9x", std::nullopt},       {"x6", std::nullopt},
      {"9", std::nullopt},          {"9x6x2", std::nullopt},    {"-9x6", std::nullopt},
      {"+9x6", std::nullopt},       {"9.0x6", std::nullopt},    {" 9x6", std::nullopt},
      {"99999999999x6", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseBoardSize(c.text), c.board) << c.text;
  EXPECT_EQ(boardSizeText(BoardSize{}), "12x7");
  EXPECT_EQ(parseBoardSize(boardSizeText(BoardSize{9, 6})), (BoardSize{9, 6}));
  EXPECT_EQ(BoardSize{}.centreX(), 5.5);  // the printed page's centre, where the cube stands
  EXPECT_EQ(BoardSize{}.centreY(), 3.0);
}

struct BoardCase {
  int columns, rows;
  double distance;  // cells: the larger boards stand further back to stay in view
};

// The rms distance of the detected corners from the board's true corners
// (the synthetic camera's projections), under the numbering of the four
// (reversed rows, reversed columns) that fits best; the count compared.
struct CornerFit {
  int corners = 0;
  double rmsPixels = 1e9;
};

CornerFit cornerFit(const Detection& d, const synth::SynthCamera& camera) {
  CornerFit best;
  const int columns = d.corners.columns(), rows = d.corners.rows();
  for (int flip = 0; flip < 4; ++flip) {
    double sum = 0;
    int n = 0;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        const Imath::V2f p = d.corners[r][c];
        if (!isPresent(p)) continue;
        const int pageColumn = (flip & 1) != 0 ? columns - 1 - c : c;
        const int pageRow = (flip & 2) != 0 ? rows - 1 - r : r;
        const std::optional<Imath::V2d> truth = camera.project({double(pageColumn), double(pageRow), 0});
        if (!truth) continue;
        sum += (Imath::V2d(p.x, p.y) - *truth).length2();
        ++n;
      }
    if (n > 0 && std::sqrt(sum / n) < best.rmsPixels) best = {n, std::sqrt(sum / n)};
  }
  return best;
}

// Boards of the shapes the limits allow: an odd or an even count of rows
// (the numbering turns rows or columns by colour accordingly), the printed
// page's, small and large ones.
TEST(BoardSize, BoardsOfOtherSizesAreFoundOnlyWhenSetToThem) {
  const BoardCase cases[] = {
      {12, 7, 22}, {9, 6, 22}, {8, 5, 22}, {10, 7, 22}, {11, 8, 24}, {16, 9, 30}, {14, 11, 30},
  };
  for (const BoardCase& c : cases) {
    for (double azimuth : {20.0, 140.0, -100.0}) {
      const std::string name = std::to_string(c.columns) + "x" + std::to_string(c.rows) + " azimuth " +
                               std::to_string(azimuth);
      synth_views::View view;
      view.pageAzimuth = azimuth;
      view.distance = c.distance;
      synth::SynthScan job = synth_views::scanOf(view);
      job.render.board = {c.columns, c.rows};
      const synth::SynthFrame rendered = synth::renderScanFrame(job, 0);
      const BoardSize board = BoardSize::of(c.columns, c.rows);

      CpuDet det(board);
      det.onEvent(synth_views::headerOf(view));
      const pnt frame = synth_views::messageOf(rendered);
      det.onEvent(frame);
      pnt map;
      ASSERT_TRUE(frame.find("detection", map)) << name << " " << det.lastFailure();
      const Detection d = detectionFromMap(map, board);
      const CornerFit fit = cornerFit(d, synth_views::cameraOf(view));
      EXPECT_GE(fit.corners, kFitMinCorners) << name;
      EXPECT_LT(fit.rmsPixels, 0.5) << name;

      // Set to another board, the detection finds none.
      if (board != BoardSize{}) {
        CpuDet page;
        page.onEvent(synth_views::headerOf(view));
        const pnt again = synth_views::messageOf(rendered);
        page.onEvent(again);
        EXPECT_FALSE(again.has("detection")) << name;
      }
    }
  }
}

}  // namespace

}  // namespace quorel
