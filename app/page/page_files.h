#pragma once
// The printable page as a file: PDF and SVG at the paper's size, PNG at a
// stated resolution with that resolution in its pHYs chunk, so a viewer or
// a printer that honours it prints the page at its true size.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/page/page_layout.h"

namespace quorel {

enum class PageFormat { Pdf, Svg, Png };

// The format a path's suffix names (".pdf", ".svg", ".png", in any case),
// or nothing.
std::optional<PageFormat> pageFormatOf(const std::string& path);
// The path a page is written to: `path` when it names a format, else
// `path` followed by ".pdf".
std::string pageSavePath(const std::string& path);

// The PNG's resolution unless another is asked for, and the range a
// request may take (pixels per inch).
inline constexpr double kPageDpi = 300.0;
inline constexpr double kLeastPageDpi = 10.0, kMostPageDpi = 1200.0;

// The page in `format`; `dpi` is used by PNG only. Raises "page: <dpi> dpi
// outside 10..1200" for a resolution out of range, and "page: cairo: <why>"
// when cairo fails.
std::vector<uint8_t> pageBytes(Paper paper, PageFormat format, double dpi = kPageDpi);

// Writes the page to `path` in the format its suffix names, through a
// temporary file (a failed write keeps an older file). Raises "page:
// <path>: not a .pdf, .svg or .png name" for another suffix, pageBytes'
// errors and the save's "write error: <path>: <why>".
void writePage(const std::string& path, Paper paper, double dpi = kPageDpi);

// Frees what cairo and fontconfig keep of the fonts the page's text used,
// so a leak checker sees a clean end. Only where no cairo object lives any
// more: at a program's end (the tool's, the tests').
void releasePageFonts();

// The size of the PNG of a paper at `dpi`, pixels: the paper's size
// rounded to whole pixels.
Imath::V2i pagePixels(Paper paper, double dpi);

}  // namespace quorel
