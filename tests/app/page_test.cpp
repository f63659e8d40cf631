// The printable page as its readers see it: the PDF rendered by poppler,
// the SVG by librsvg and the PNG as written, each at a known resolution;
// the board found in the picture by our own detection. The squares must
// measure 19.05 mm and the scale bar 100 mm within 0.2 %, on Letter and A4.

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/page/page_files.h"
#include "app/page/page_layout.h"
#include "detect/cpu_det.h"
#include "detect/detection.h"
#include "support/temp_dir.h"
#include "support/thrown.h"

namespace quorel {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kMostScaleError = 0.002;  // what a user's ruler on a printed page tells apart
constexpr BoardSize kPageBoard{12, 7};
// Grey levels: ink below, paper above.
constexpr int kInkBelow = 128;
constexpr int kPaperAbove = 230;

struct Grey {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // rows top to bottom
  int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

bool run(const std::string& command) {
  const int raw = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

// A binary PGM (P5, maxval 255) as pdftoppm -gray writes it.
Grey readPgm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  Grey g;
  in >> magic >> g.width >> g.height >> maxval;
  in.get();
  if (magic != "P5" || maxval != 255 || g.width <= 0 || g.height <= 0) throw "not a PGM of 8 bits";
  g.pixels.resize(static_cast<std::size_t>(g.width) * g.height);
  in.read(reinterpret_cast<char*>(g.pixels.data()), static_cast<std::streamsize>(g.pixels.size()));
  if (!in) throw "a PGM cut short";
  return g;
}

// A PNG through cairo: its green level, over white where it is transparent.
Grey readPng(const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw "not a PNG cairo reads";
  }
  cairo_surface_flush(surface);
  Grey g;
  g.width = cairo_image_surface_get_width(surface);
  g.height = cairo_image_surface_get_height(surface);
  const bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < g.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < g.width; ++x) {
      const uint32_t p = row[x];
      const int a = alpha ? static_cast<int>(p >> 24) : 255;
      g.pixels.push_back(static_cast<uint8_t>(((p >> 8) & 0xff) + (255 - a)));  // premultiplied
    }
  }
  cairo_surface_destroy(surface);
  return g;
}

// The pixels per metre of a PNG's pHYs chunk (nothing without one, or in
// another unit), x and y.
std::optional<std::pair<uint32_t, uint32_t>> physicalSize(const std::string& path) {
  const std::string bytes = readWholeFile(path);
  const auto word = [&](std::size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
  };
  for (std::size_t at = 8; at + 8 <= bytes.size();) {
    const uint32_t length = word(at);
    const std::string type = bytes.substr(at + 4, 4);
    if (type == "IDAT") break;  // pHYs comes before the image data
    if (type == "pHYs" && length == 9 && bytes[at + 16] == 1) return std::pair(word(at + 8), word(at + 12));
    at += 12 + length;
  }
  return std::nullopt;
}

// The board's inner corners in the picture, all 12 x 7, or the test fails.
std::optional<CornerGrid> findBoard(const Grey& page) {
  CpuDet det(kPageBoard);
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", page.width);
  header.addInt("dataY", page.height);
  det.onEvent(header);
  cArray samples(tUshort, page.width, page.height, 1);
  for (std::size_t i = 0; i < page.pixels.size(); ++i) samples.as<uint16_t>()[i] = uint16_t(page.pixels[i] + 32768);
  pnt frame = makeMessage(DataMessage);
  frame.addArray("data", samples);
  det.onEvent(frame);
  if (!frame.has("detection")) return std::nullopt;
  return detectionFromMap(frame.child("detection"), kPageBoard).corners;
}

// The mean step from one corner to the next along the grid's columns
// (`alongColumns`) or its rows, pixels.
double meanStep(const CornerGrid& grid, bool alongColumns) {
  double sum = 0;
  if (alongColumns) {
    for (int r = 0; r < grid.rows(); ++r) sum += (grid[r][grid.columns() - 1] - grid[r][0]).length();
    return sum / (grid.rows() * (grid.columns() - 1));
  }
  for (int c = 0; c < grid.columns(); ++c) sum += (grid[grid.rows() - 1][c] - grid[0][c]).length();
  return sum / (grid.columns() * (grid.rows() - 1));
}

// cairo's and fontconfig's font caches go before the leak checker looks.
class PageFontsRelease : public ::testing::Environment {
 public:
  void TearDown() override { releasePageFonts(); }
};
[[maybe_unused]] const ::testing::Environment* const kPageFontsRelease =
    ::testing::AddGlobalTestEnvironment(new PageFontsRelease);

enum class Reader { Poppler, Rsvg, AsWritten };

struct PageCase {
  const char* name;
  Paper paper;
  PageFormat format;
  Reader reader;
  double dpi;  // of the rendering (the PNG's own)
};

// The page written and rendered as `c` says, as grey levels.
Grey renderedPage(const PageCase& c, const TempDir& dir) {
  const std::string suffix = c.format == PageFormat::Pdf ? ".pdf" : c.format == PageFormat::Svg ? ".svg" : ".png";
  const std::string file = dir.file(std::string("page") + suffix);
  writePage(file, c.paper, c.format == PageFormat::Png ? c.dpi : kPageDpi);
  const std::string dpi = std::to_string(static_cast<int>(c.dpi));
  switch (c.reader) {
    case Reader::Poppler:
      if (!run("pdftoppm -r " + dpi + " -gray -singlefile " + file + " " + dir.file("rendered"))) throw "pdftoppm failed";
      return readPgm(dir.file("rendered.pgm"));
    case Reader::Rsvg:
      if (!run("rsvg-convert --dpi-x " + dpi + " --dpi-y " + dpi + " -o " + dir.file("rendered.png") + " " + file))
        throw "rsvg-convert failed";
      return readPng(dir.file("rendered.png"));
    case Reader::AsWritten:
      break;
  }
  const auto perMetre = physicalSize(file);
  EXPECT_TRUE(perMetre) << "no pHYs chunk in " << file;
  if (perMetre) {
    const double perMetreWanted = c.dpi / kMmPerInch * 1000.0;
    EXPECT_NEAR(perMetre->first, perMetreWanted, 0.5);
    EXPECT_NEAR(perMetre->second, perMetreWanted, 0.5);
  }
  return readPng(file);
}

// The page of the case written and rendered, its paper's layout and scale.
class RenderedPage : public ::testing::TestWithParam<PageCase> {
 protected:
  void SetUp() override { page = renderedPage(GetParam(), dir); }

  const TempDir dir;
  Grey page;
  const double pxPerMm = GetParam().dpi / kMmPerInch;
  const PageLayout layout = pageLayout(GetParam().paper);
};

TEST_P(RenderedPage, SquaresMeasureTheirSizeTheBoardIsCentredAndTheBarMeasures100Mm) {
  EXPECT_NEAR(page.width, layout.size.x * pxPerMm, 1.0);
  EXPECT_NEAR(page.height, layout.size.y * pxPerMm, 1.0);

  const std::optional<CornerGrid> grid = findBoard(page);
  ASSERT_TRUE(grid) << "the detection did not find the board";
  for (const Imath::V2f& p : grid->cells()) ASSERT_TRUE(isPresent(p));
  for (const bool alongColumns : {true, false}) {
    const double squareMm = meanStep(*grid, alongColumns) / pxPerMm;
    EXPECT_NEAR(squareMm, kPageSquareMm, kPageSquareMm * kMostScaleError) << (alongColumns ? "columns" : "rows");
  }
  // The middle of the corners is the middle of the paper.
  Imath::V2d middle(0.0);
  for (const Imath::V2f& p : grid->cells()) middle += Imath::V2d(p.x, p.y);
  middle /= static_cast<double>(grid->cells().size());
  const Imath::V2d paperMiddle = Imath::V2d(page.width, page.height) / 2.0;
  EXPECT_LT((middle - paperMiddle).length() / pxPerMm, 0.5) << "mm off the paper's middle";

  // The bar: its ink down the column through its middle, area-sampled.
  const int barColumn = static_cast<int>(layout.scaleBar.center().x * pxPerMm);
  double inkPixels = 0;
  for (int y = 0; y < page.height; ++y) inkPixels += (255.0 - page.at(barColumn, y)) / 255.0;
  EXPECT_NEAR(inkPixels / pxPerMm, kScaleBarMm, kScaleBarMm * kMostScaleError);
}

// The page mask takes the paper around the squares for white page: nothing
// is printed there, the bar and the instructions lie beyond it, and
// nothing lies where a printer cannot print.
TEST_P(RenderedPage, TheMarginTheMaskSeesIsBlankAndTheMarksLieBeyondItWithinThePrintableArea) {
  const Imath::Box2d maskPaper(layout.board.min - Imath::V2d(kMaskMarginSquares * kPageSquareMm),
                               layout.board.max + Imath::V2d(kMaskMarginSquares * kPageSquareMm));
  const double edgePx = 1.5;  // the squares' antialiased rim
  int inkBeside = 0, inkOutside = 0, inkLeft = 0, inkRight = 0;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const Imath::V2d mm = (Imath::V2d(x, y) + Imath::V2d(0.5)) / pxPerMm;
      const Imath::Box2d board(layout.board.min - Imath::V2d(edgePx / pxPerMm),
                               layout.board.max + Imath::V2d(edgePx / pxPerMm));
      const bool ink = page.at(x, y) < kPaperAbove;
      if (!ink || board.intersects(mm)) continue;
      if (maskPaper.intersects(mm)) ++inkBeside;
      const bool printable = mm.x > kPrinterMarginMm && mm.y > kPrinterMarginMm &&
                             mm.x < layout.size.x - kPrinterMarginMm && mm.y < layout.size.y - kPrinterMarginMm;
      if (!printable) ++inkOutside;
      if (page.at(x, y) < kInkBelow) ++(mm.x < layout.board.min.x ? inkLeft : inkRight);
    }
  }
  EXPECT_EQ(inkBeside, 0) << "pixels of ink on the paper the mask expects white";
  EXPECT_EQ(inkOutside, 0) << "pixels of ink where printers do not print";
  // The bar and its label on the left, the instructions on the right.
  EXPECT_GT(inkLeft / (pxPerMm * pxPerMm), kScaleBarMm * kScaleBarWidthMm * 0.9) << "mm^2 of ink left";
  EXPECT_GT(inkRight / (pxPerMm * pxPerMm), 50.0) << "mm^2 of ink right (the instructions)";
}

INSTANTIATE_TEST_SUITE_P(
    PagesAndReaders, RenderedPage,
    ::testing::Values(PageCase{"LetterPdf", Paper::Letter, PageFormat::Pdf, Reader::Poppler, 100},
                      PageCase{"A4Pdf", Paper::A4, PageFormat::Pdf, Reader::Poppler, 100},
                      PageCase{"LetterPdfFine", Paper::Letter, PageFormat::Pdf, Reader::Poppler, 150},
                      PageCase{"LetterSvg", Paper::Letter, PageFormat::Svg, Reader::Rsvg, 100},
                      PageCase{"A4Svg", Paper::A4, PageFormat::Svg, Reader::Rsvg, 100},
                      PageCase{"LetterPng", Paper::Letter, PageFormat::Png, Reader::AsWritten, 100},
                      PageCase{"A4Png", Paper::A4, PageFormat::Png, Reader::AsWritten, 100},
                      PageCase{"A4PngAtItsResolution", Paper::A4, PageFormat::Png, Reader::AsWritten, kPageDpi}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace quorel
