#pragma once
// Draws the printable page (page_layout.h) with cairo: white paper, the
// black squares, the scale bar, its label and the instructions.

#include <cairo.h>

#include "app/page/page_layout.h"

namespace quorel {

// Draws `layout` on `cr`, whose user space must be the paper in
// millimetres (origin top left, y down). Leaves cr's state as it was.
void drawPage(cairo_t* cr, const PageLayout& layout);

}  // namespace quorel
