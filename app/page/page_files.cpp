/*
 * Renders a page layout to PDF, SVG or PNG bytes and writes them through AtomicFile. Every cairo
 * surface streams into a byte vector through appendBytes. paint scales millimetres to the
 * surface's units (points for PDF and SVG, pixels for PNG) and checks cairo's status before and
 * after drawing. PNG output is then patched with a pHYs chunk spliced in after IHDR.
 */
#include "app/page/page_files.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>

#include "app/page/page_drawing.h"
#include "quorel/atomic_file.h"
#include "quorel/error.h"

namespace quorel {

namespace {

// 72 points per inch over 25.4 mm per inch gives about 2.835 points per millimetre.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kMmPerInch = 25.4;
// This is 8 signature bytes, then IHDR's length, type, 13 data bytes and CRC: 33 bytes in all, the
// offset where pHYs is inserted.
constexpr std::size_t kPngSignatureAndHeader = 8 + 4 + 4 + 13 + 4;  // signature, then the IHDR chunk

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Turns any cairo failure into a raised error that carries cairo's own text.
void checkStatus(cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) raiseError("page: cairo: %s", cairo_status_to_string(status));
}

// The write callback of every stream surface: it appends each chunk to the vector passed as
// closure and never reports failure.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// Draws the page on `surface` with `scale` surface units per millimetre.
void paint(cairo_surface_t* surface, const PageLayout& layout, double scale) {
  checkStatus(cairo_surface_status(surface));
  const Context cr(cairo_create(surface));
  cairo_scale(cr.get(), scale, scale);
  drawPage(cr.get(), layout);
  checkStatus(cairo_status(cr.get()));
}

// A PDF or SVG surface writes its last bytes when finished.
void finish(cairo_surface_t* surface) {
  cairo_surface_finish(surface);
  checkStatus(cairo_surface_status(surface));
}

void putBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The pHYs chunk: `dpi` in pixels per metre along both axes.
std::vector<uint8_t> physicalSizeChunk(double dpi) {
  // For example, 300 dpi / 25.4 * 1000 = 11811.02, which rounds to 11811 pixels per metre.
  const auto perMetre = static_cast<uint32_t>(std::lround(dpi / kMmPerInch * 1000.0));
  std::vector<uint8_t> chunk;
  // The length field counts only the 9 data bytes: two 4-byte values and the unit byte.
  putBigEndian32(chunk, 9);
  const std::size_t typeStart = chunk.size();
  for (const char c : {'p', 'H', 'Y', 's'}) chunk.push_back(static_cast<uint8_t>(c));
  putBigEndian32(chunk, perMetre);
  putBigEndian32(chunk, perMetre);
  chunk.push_back(1);  // unit: the metre
  // The CRC covers the type and the data but not the length, hence the start at typeStart.
  const uLong crc = crc32(0L, chunk.data() + typeStart, static_cast<uInt>(chunk.size() - typeStart));
  putBigEndian32(chunk, static_cast<uint32_t>(crc));
  return chunk;
}

std::vector<uint8_t> pngBytes(const PageLayout& layout, double dpi) {
  const Imath::V2i pixels = pagePixels(layout.paper, dpi);
  const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels.x, pixels.y));
  paint(surface.get(), layout, dpi / kMmPerInch);
  std::vector<uint8_t> bytes;
  checkStatus(cairo_surface_write_to_png_stream(surface.get(), appendBytes, &bytes));
  // cairo writes no resolution: the pHYs chunk goes right after IHDR.
  if (bytes.size() < kPngSignatureAndHeader) raiseError("page: cairo: a PNG without its header");
  const std::vector<uint8_t> chunk = physicalSizeChunk(dpi);
  // The insertion goes before the first byte after IHDR, so the PNG rule that pHYs precedes the
  // image data holds.
  bytes.insert(bytes.begin() + kPngSignatureAndHeader, chunk.begin(), chunk.end());
  return bytes;
}

std::string lowerSuffix(const std::string& path) {
  std::string suffix = std::filesystem::path(path).extension().string();
  std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return suffix;
}

}  // namespace

std::optional<PageFormat> pageFormatOf(const std::string& path) {
  const std::string suffix = lowerSuffix(path);
  if (suffix == ".pdf") return PageFormat::Pdf;
  if (suffix == ".svg") return PageFormat::Svg;
  if (suffix == ".png") return PageFormat::Png;
  return std::nullopt;
}

// A name with no known suffix gets ".pdf": "page" becomes "page.pdf", while "page.PNG" stays as it
// is.
std::string pageSavePath(const std::string& path) { return pageFormatOf(path) ? path : path + ".pdf"; }

Imath::V2i pagePixels(Paper paper, double dpi) {
  const Imath::V2d size = pageLayout(paper).size * (dpi / kMmPerInch);
  // Each side is rounded on its own: A4 at 300 dpi, 210 x 297 mm, gives 2480 x 3508 pixels.
  return Imath::V2i(static_cast<int>(std::lround(size.x)), static_cast<int>(std::lround(size.y)));
}

std::vector<uint8_t> pageBytes(Paper paper, PageFormat format, double dpi) {
  // The range test is negated so that a NaN dpi fails it too. The check applies to every format,
  // even PDF and SVG, which do not use dpi.
  if (!(dpi >= kLeastPageDpi && dpi <= kMostPageDpi))
    raiseError("page: %g dpi outside %g..%g", dpi, kLeastPageDpi, kMostPageDpi);
  const PageLayout layout = pageLayout(paper);
  // Paper size in points: Letter, 215.9 x 279.4 mm, gives 612 x 792.
  const Imath::V2d points = layout.size * kPointsPerMm;
  std::vector<uint8_t> bytes;
  switch (format) {
    case PageFormat::Pdf: {
      const Surface surface(cairo_pdf_surface_create_for_stream(appendBytes, &bytes, points.x, points.y));
      paint(surface.get(), layout, kPointsPerMm);
      finish(surface.get());
      break;
    }
    case PageFormat::Svg: {
      const Surface surface(cairo_svg_surface_create_for_stream(appendBytes, &bytes, points.x, points.y));
      // Has the SVG's width and height written in points, matching the surface size given above.
      cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PT);
      paint(surface.get(), layout, kPointsPerMm);
      finish(surface.get());
      break;
    }
    case PageFormat::Png:
      return pngBytes(layout, dpi);
  }
  return bytes;
}

void releasePageFonts() {
  cairo_debug_reset_static_data();
  FcFini();
}

void writePage(const std::string& path, Paper paper, double dpi) {
  const std::optional<PageFormat> format = pageFormatOf(path);
  if (!format) raiseError("page: %s: not a .pdf, .svg or .png name", path.c_str());
  // The bytes are fully built before the file is opened, so a rendering error leaves `path`
  // untouched.
  const std::vector<uint8_t> bytes = pageBytes(paper, *format, dpi);
  AtomicFile file(path);
  file.write(bytes.data(), bytes.size());
  file.commit();
}

}  // namespace quorel
