// The widget pass: the menu bar and the panels of the configuration tree,
// or the help text instead of both.
#include <GL/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/panels/help_text.h"
#include "app/panels/panels.h"
#include "app/ui/window_pixels.h"
#include "app/ui/ui_context.h"
#include "quorel/settings.h"

namespace quorel {

namespace {
constexpr int kMenuBarFlags = 0x554;  // horizontal from the top left
constexpr int kPanelsFlags = 0x664;   // horizontal from the top right
constexpr int kMenuColumnFlags = 0x552;  // vertical from the top left
const Imath::V2f kMenuHeaderSize(60.0f, 20.0f);

// The border frame: inset by "-b" pixels on every side (never inverted).
Imath::Box2f borderBox(int32_t width, int32_t height) {
  const float border = static_cast<float>(getBorderWidth());
  const Imath::V2f min(std::min(border, width / 2.0f), std::min(border, height / 2.0f));
  return Imath::Box2f(min, Imath::V2f(static_cast<float>(width), static_cast<float>(height)) - min);
}
}  // namespace

void Panels::drawUI(int32_t width, int32_t height, bool helpShown, const std::function<void()>& overlay) {
  beginWindowPixels(width, height);
  UiPass pass(ui_);
  if (!pass.open()) return;
  const Imath::Box2f border = borderBox(width, height);
  ui_.beginFrame("border", kLayoutNone, &border);
  if (helpShown) {
    ui_.beginGroup("help", kLayoutDefault);
    ui_.beginFrame("helpFrame", kLayoutDefault);
    ui_.label(helpText, 0);
    ui_.endFrame();
    ui_.endGroup();
  } else {
    const pnt& root = getRoot();
    ui_.beginGroup("menu", kMenuBarFlags);
    drawMenuBar(root);
    ui_.endGroup();
    ui_.beginGroup("panels", kPanelsFlags);
    {
      const UiScope scope(ui_, "panel");
      drawPanel(root, 0);
    }
    ui_.endGroup();
  }
  ui_.endFrame();
  if (overlay) overlay();
  pass.finish();
}

void Panels::drawMenuBar(const pnt& root) {
  // The drop-down columns: the entries before the first header, then one
  // per header, numbered across every top-level list.
  struct Column {
    const pnt* header = nullptr;
    std::vector<const pnt*> entries;
  };
  std::vector<Column> columns(1);
  for (const auto& [key, entry] : root.rNs()) {
    if (entry.value.type() != tNameSpaceArray) continue;
    for (const pnt& element : entry.value.rNsa()) {
      if (element.has("event"))
        columns.back().entries.push_back(&element);
      else
        columns.push_back(Column{&element, {}});
    }
  }
  const UiScope scope(ui_, "menu");
  for (std::size_t number = 0; number < columns.size(); ++number) {
    const int32_t header = static_cast<int32_t>(number);
    ui_.beginGroup("column" + std::to_string(number), kMenuColumnFlags);
    std::string title;
    if (const pnt* element = columns[number].header) {
      title = element->child("string").rString();
      if (ui_.button(title, title, kMenuHeaderSize)) {
        openMenu_ = openMenu_ == header ? 0 : header;  // a click on the open header closes it
        events_.redisplay();
      }
    }
    // Entries are scoped under their header: the header "help" and its
    // entry "help" are different widgets.
    const UiScope entries(ui_, title);
    for (const pnt* element : columns[number].entries) {
      const std::string& text = element->child("string").rString();
      if (openMenu_ != header) continue;
      if (ui_.button(text, text)) {
        openMenu_ = 0;
        events_.queueEvent(makeNamedEvent(EVENT_BUTTON, element->child("event").rString()));
        events_.redisplay();
      }
    }
    ui_.endGroup();
  }
}

}  // namespace quorel
