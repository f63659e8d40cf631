// The widget pass: the menu bar and the panels of the configuration tree,
// or the help text instead of both.
#include <GL/gl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/panels/added_menu.h"
#include "app/panels/help_text.h"
#include "app/panels/panels.h"
#include "app/ui/window_pixels.h"
#include "app/ui/ui_context.h"
#include "app/ui/ui_layout.h"
#include "quorel/settings.h"

namespace quorel {

namespace {
constexpr int kMenuBarFlags = 0x554;  // horizontal from the top left
constexpr int kPanelsFlags = 0x664;   // horizontal from the top right
constexpr int kLowPanelsFlags = 0xaa4;  // horizontal from the bottom right
constexpr int kMenuColumnFlags = 0x552;  // vertical from the top left
const Imath::V2f kMenuHeaderSize(60.0f, 20.0f);

// The keys that do what a menu entry does, by the entry's "event".
struct MenuShortcut {
  std::string_view event;
  std::string_view key;
};
constexpr MenuShortcut kMenuShortcuts[] = {{"quit", "Q"}, {"help", "F1"}};

std::string_view shortcutOf(std::string_view event) {
  for (const MenuShortcut& shortcut : kMenuShortcuts)
    if (shortcut.event == event) return shortcut.key;
  return {};
}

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
    // The panels' width as the last pass measured it: beside the menu
    // headers when they fit there, else below them at the bottom.
    const float panelsWidth = ui_.rememberedSize("panels").x;
    const bool besideMenu =
        headerRow_.isEmpty() || headerRow_.max.x + UiLayout::kSpacing + panelsWidth <= border.max.x;
    ui_.beginGroup("panels", besideMenu ? kPanelsFlags : kLowPanelsFlags);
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
  // per header, numbered across every top-level list. Every element is read
  // before anything is drawn: a malformed one is skipped.
  struct Entry {
    std::string text;
    std::string event;
  };
  struct Column {
    std::optional<std::string> header;
    std::vector<Entry> entries;
  };
  std::vector<Column> columns(1);
  const auto hasEvent = [&columns](std::string_view event) {
    for (const Column& column : columns)
      for (const Entry& entry : column.entries)
        if (entry.event == event) return true;
    return false;
  };
  const auto addEntry = [&](const std::string& text, const std::string& event) {
    columns.back().entries.push_back(Entry{text, event});
    for (const AddedMenuEntry& added : kAddedMenuEntries)
      if (added.after == event && !hasEvent(added.event))
        columns.back().entries.push_back(Entry{std::string(added.text), std::string(added.event)});
  };
  for (const auto& [key, list] : root.rNs()) {
    if (list.value.type() != tNameSpaceArray) continue;
    const cNameSpaceArray& elements = list.value.rNsa();
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const pnt& element = elements[i];
      guard_.run(key + "/" + std::to_string(i), [&] {
        const std::string& text = element.childAs<std::string>("string");
        if (element.has("event"))
          addEntry(text, element.childAs<std::string>("event"));
        else
          columns.push_back(Column{text, {}});
      });
    }
  }
  headerRow_ = Imath::Box2f();
  const UiScope scope(ui_, "menu");
  for (std::size_t number = 0; number < columns.size(); ++number) {
    const int32_t header = static_cast<int32_t>(number);
    const Column& column = columns[number];
    ui_.beginGroup("column" + std::to_string(number), kMenuColumnFlags);
    const std::string title = column.header.value_or("");
    if (column.header) {
      if (ui_.button(title, title, kMenuHeaderSize)) {
        openMenu_ = openMenu_ == header ? 0 : header;  // a click on the open header closes it
        events_.redisplay();
      }
      headerRow_.extendBy(ui_.lastWidgetBox());
    }
    // Entries are scoped under their header: the header "help" and its
    // entry "help" are different widgets.
    const UiScope entries(ui_, title);
    if (openMenu_ == header) {
      float entryWidth = 0.0f;
      for (const Entry& entry : column.entries)
        entryWidth = std::max(entryWidth, ui_.menuItemWidth(entry.text, shortcutOf(entry.event)));
      for (const Entry& entry : column.entries) {
        if (!ui_.menuItem(entry.text, entry.text, shortcutOf(entry.event), entryWidth)) continue;
        openMenu_ = 0;
        events_.queueEvent(makeNamedEvent(EVENT_BUTTON, entry.event));
        events_.redisplay();
      }
    }
    ui_.endGroup();
  }
}

}  // namespace quorel
