/*
 * Paints a page layout with cairo. The squares and the scale bar are gathered into one path and
 * filled once. Each text is rotated to run up the page and centred by its measured ink.
 */
#include "app/page/page_drawing.h"

#include <string>

namespace quorel {

namespace {

// A sans-serif face every system with cairo has one of.
constexpr const char* kFontFamily = "sans-serif";

void fillBox(cairo_t* cr, const Imath::Box2d& box) {
  cairo_rectangle(cr, box.min.x, box.min.y, box.max.x - box.min.x, box.max.y - box.min.y);
}

void drawText(cairo_t* cr, const PageText& text) {
  // The text is copied into a std::string because cairo needs a NUL-terminated string and a
  // string_view has none.
  const std::string line(text.text);
  cairo_save(cr);
  cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, text.size);
  cairo_text_extents_t ink;
  cairo_text_extents(cr, line.c_str(), &ink);
  // Translating before rotating makes the centre the origin, so the offset below is measured along
  // the rotated text's own axes.
  cairo_translate(cr, text.centre.x, text.centre.y);
  cairo_rotate(cr, -M_PI / 2.0);  // runs up the page
  // The ink's middle onto the centre.
  cairo_move_to(cr, -(ink.x_bearing + ink.width / 2.0), -(ink.y_bearing + ink.height / 2.0));
  cairo_show_text(cr, line.c_str());
  cairo_restore(cr);
}

}  // namespace

void drawPage(cairo_t* cr, const PageLayout& layout) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  for (const Imath::Box2d& square : blackSquares(layout)) fillBox(cr, square);
  fillBox(cr, layout.scaleBar);
  cairo_fill(cr);
  drawText(cr, layout.barLabel);
  drawText(cr, layout.instructions);
  cairo_restore(cr);
}

}  // namespace quorel
