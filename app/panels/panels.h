#pragma once
// The widget pass of the window, rebuilt every frame from the configuration
// tree: the menu bar (one drop-down per header of the top-level lists), the
// panels (one framed block per map, its widgets made from the block's
// children), or the help screen instead of both. Widget values live in the
// tree itself; what the user does becomes event nodes for the window.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>

#include <Imath/ImathBox.h>

#include "app/panels/entry_guard.h"
#include "quorel/tree.h"

namespace quorel {

class UiContext;

// Where the panels' events go: buttons, menu entries and list boxes are
// queued; sliders, spin fields and check boxes are dispatched at once.
class PanelEvents {
 public:
  virtual ~PanelEvents() = default;
  virtual void queueEvent(const pnt& node) = 0;
  virtual void dispatchEvent(const pnt& node) = 0;
  // Asks the window system for a new frame.
  virtual void redisplay() = 0;
};

class Panels {
 public:
  // Draws with `ui`, sends its events to `events` and writes the spin
  // fields' edit reports and the malformed entries to `out`; all three must
  // outlive the panels.
  Panels(UiContext& ui, PanelEvents& events, std::ostream& out) : ui_(ui), events_(events), out_(out), guard_(out) {}

  // The pass over a window of width x height pixels: the menu bar and the
  // panels of the configuration root, or the help text when `helpShown`;
  // then `overlay`, when given, draws on top in the same pass (a running
  // job's box). The panels stand at the top right; where they would reach
  // the menu headers (a narrow window) they stand at the bottom right
  // instead, so the menu bar and its drop-downs stay uncovered. A malformed
  // entry (a widget map without "type", without a key its widget needs or
  // with a key of the wrong type, a list box without items, a menu element
  // without "string") is skipped and named once on `out` with the tree's
  // message and the entry's path (EntryGuard); everything else is drawn.
  void drawUI(int32_t width, int32_t height, bool helpShown, const std::function<void()>& overlay = {});
  // The menu bar of the top-level lists of `root`. The entries of a
  // drop-down are as wide as its widest; an entry with a key of its own
  // shows the key at its right ("Quit" Q, "help" F1).
  void drawMenuBar(const pnt& root);
  // The widgets of `map`; `depth` is 0 for the root, whose lists are menus.
  void drawPanel(const pnt& map, int depth);

  // 1-based number of the open drop-down, 0 when none is open.
  int32_t openMenu() const { return openMenu_; }

 private:
  void drawWidget(std::string_view key, const pnt& widget, int depth);
  void drawSliderWidget(std::string_view key, const pnt& widget);
  void drawSpinWidget(std::string_view key, const pnt& widget);
  void drawCheckWidget(std::string_view key, const pnt& widget);
  void drawListBox(std::string_view key, const pnt& list);

  UiContext& ui_;
  PanelEvents& events_;
  std::ostream& out_;
  EntryGuard guard_;
  int32_t openMenu_ = 0;
  // The menu headers drawn in this pass, window pixels (empty: none).
  Imath::Box2f headerRow_;
};

}  // namespace quorel
