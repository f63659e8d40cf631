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
  // fields' edit reports to `out`; all three must outlive the panels.
  Panels(UiContext& ui, PanelEvents& events, std::ostream& out) : ui_(ui), events_(events), out_(out) {}

  // The pass over a window of width x height pixels: the menu bar and the
  // panels of the configuration root, or the help text when `helpShown`;
  // then `overlay`, when given, draws on top in the same pass (a running
  // job's box). A widget map without "type", or without a key its widget
  // needs, raises the tree's "[%s] not found"; the next pass starts clean.
  void drawUI(int32_t width, int32_t height, bool helpShown, const std::function<void()>& overlay = {});
  // The menu bar of the top-level lists of `root`.
  void drawMenuBar(const pnt& root);
  // The widgets of `map`; `depth` is 0 for the root, whose lists are menus.
  void drawPanel(const pnt& map, int depth);

  // 1-based number of the open drop-down, 0 when none is open.
  int32_t openMenu() const { return openMenu_; }

 private:
  void drawSliderWidget(std::string_view key, const pnt& widget);
  void drawSpinWidget(std::string_view key, const pnt& widget);
  void drawCheckWidget(std::string_view key, const pnt& widget);
  void drawListBox(std::string_view key, const pnt& list);

  UiContext& ui_;
  PanelEvents& events_;
  std::ostream& out_;
  int32_t openMenu_ = 0;
};

}  // namespace quorel
