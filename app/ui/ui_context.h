#pragma once
// The widget layer: an immediate-mode widget context over Dear ImGui with
// its OpenGL2 painter. A pass (UiPass) draws the widgets of one frame;
// widgets answer during the pass whether the user changed them. Input comes
// from the application's GLUT callbacks (ImGui's own GLUT callbacks are
// never installed).
//
// Groups and frames (a frame is a group drawn with a border) take the
// layout flags of ui_layout.h; the widgets are placed by the layer. Widget
// ids are scoped by the path of the open scopes (UiScope), so equal texts in
// different places never collide; the layer remembers the box of every
// widget of the last pass under "scope/.../id".
//
// Needs the GL context current from construction to destruction. Several
// contexts may live at once (the window's and the open file dialog's): each
// makes its own ImGui context current whenever it is used.

#include <Imath/ImathBox.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/ui_layout.h"

struct ImGuiContext;

namespace quorel {

// Modifier bits of the layer's mouse and key input.
inline constexpr int kUiShift = 8;
inline constexpr int kUiAlt = 16;
inline constexpr int kUiCtrl = 32;

// GLUT's modifier mask (glutGetModifiers) as the bits above.
int uiModifiersOfGlut(int glutModifiers);

class UiContext {
 public:
  // Inset of a frame's children from its border, pixels.
  static constexpr float kFramePadding = 4.0f;

  UiContext();
  ~UiContext();
  UiContext(const UiContext&) = delete;
  UiContext& operator=(const UiContext&) = delete;

  // --- input ---
  void reshape(int width, int height);
  // A character key (0..255) as GLUT delivers it; held down for the next
  // pass only (GLUT reports no key release). `modifiers` of kUiShift,
  // kUiAlt, kUiCtrl: with Ctrl, a control code is its letter (Ctrl+A
  // selects all of a line edit; C, V, X, Y, Z copy, paste, cut, redo, undo).
  void keyboard(unsigned char key, int x, int y, int modifiers = 0);
  // A GLUT special key (F1..F12, arrows, page keys, Home, End, Insert);
  // with kUiShift the caret keys select.
  void specialKey(int glutKey, int x, int y, int modifiers = 0);
  // GLUT button 0 left, 1 middle, 2 right; `modifiers` of kUiShift,
  // kUiAlt, kUiCtrl. A press and its release need a pass between them for
  // the click to count: the caller runs one after a press.
  void mouseButton(int glutButton, bool pressed, int modifiers, int x, int y);
  void mouseMotion(int x, int y);
  // Whether a widget holds the mouse at (x, y): the pointer is over a widget
  // drawn in the last pass, or a widget is being dragged or edited.
  bool holdsMouse(int x, int y) const;
  // A widget is being dragged or edited (a press on it is not released).
  bool widgetActive() const;
  // A line edit had the keyboard focus at the end of the last pass.
  bool editingText() const { return editingText_; }

  // --- passes (use UiPass) ---
  // False, and no pass, while the window has no area.
  bool beginPass();
  // Paints the pass with the current GL state.
  void endPass();
  // Leaves a pass that failed part way: ImGui's stacks are unwound and the
  // frame ended unpainted, so the next pass starts clean. Never throws.
  void abandonPass() noexcept;
  // No group changed its measured size in the last pass (else the next
  // pass places the groups differently: draw another frame).
  bool layoutSettled() const { return layoutSettled_; }

  // --- groups and scopes ---
  // `key` names the group's remembered size within the current scope;
  // `rect` (window pixels) is used by groups without layout.
  void beginGroup(std::string_view key, int flags, const Imath::Box2f* rect = nullptr);
  // Answers the box the group covered.
  Imath::Box2f endGroup();
  void beginFrame(std::string_view key, int flags, const Imath::Box2f* rect = nullptr);
  // Answers the box the frame covered.
  Imath::Box2f endFrame();
  void pushScope(std::string_view name);
  void popScope();
  // Widgets drawn until popClip() show, and take the mouse, only inside
  // `box` (within any enclosing clip); their remembered boxes are cut to
  // it, and a widget wholly outside is not remembered. Use UiClip.
  void pushClip(const Imath::Box2f& box);
  void popClip();

  // --- widgets ---
  // style 0 plain text, 1 text on a framed background; tabs expand to the
  // next multiple of 8 columns.
  // `id`, when given, remembers the label's box like a widget's.
  void label(std::string_view text, int style, std::string_view id = {});
  bool button(std::string_view id, std::string_view text, Imath::V2f minSize = Imath::V2f(0.0f));
  // The size a button showing `text` takes (within a pass: it needs the font).
  Imath::V2f buttonSize(std::string_view text) const;
  // Shows `text` beside the pointer while it rests on the widget drawn last.
  void tooltip(std::string_view text);
  // The tooltip shown in the last pass, empty when none.
  const std::string& shownTooltip() const { return shownTooltip_; }
  // A horizontal scroll bar over `box` for content `content` pixels wide of
  // which `visible` show from `offset` on; answers whether the user moved
  // it, `offset` then holds the new value.
  bool scrollBar(std::string_view id, const Imath::Box2f& box, float& offset, float visible, float content);
  // An entry of a drop-down: a button `width` pixels wide (at least its
  // own width) with `text` at its left and `shortcut` (may be empty), the
  // key that does the same, dimmed at its right. Answers whether clicked.
  bool menuItem(std::string_view id, std::string_view text, std::string_view shortcut, float width);
  // The width a menu item of `text` and `shortcut` needs, pixels.
  float menuItemWidth(std::string_view text, std::string_view shortcut) const;
  // Answers whether the user toggled it; `checked` then holds the new state.
  bool checkButton(std::string_view id, std::string_view text, bool& checked);
  // Answers whether the user moved it; `value` then holds the new value.
  // With a `finestStep` (units per pixel, 0 for none) finer than the
  // slider's own (its range over its width), the slider moves by the drag
  // at that step from where it stood, never jumping to the pointer: a wide
  // range stays easy to set.
  bool horizontalSlider(std::string_view id, float minimum, float maximum, float& value, float finestStep = 0.0f);
  // Edits the zero-terminated text in `buffer` (at most buffer.size() - 1
  // characters); answers whether the user changed it, `length` the text's
  // length then.
  bool lineEdit(std::string_view id, std::span<char> buffer, int& length);
  // Edits `text`, of any length, in a field `width` pixels wide; answers
  // whether the user changed it.
  bool lineEdit(std::string_view id, std::string& text, float width);
  // The line edit of this kind drawn under `path` takes the keyboard focus
  // in the next passes that draw it: with its text all selected (typing
  // replaces it), or, with `text`, showing `text` with the caret at its
  // end (the caller's string becomes `text` then too).
  void focusLineEdit(std::string_view path, std::optional<std::string> text = std::nullopt);
  // Answers whether the user chose another item; `selected` holds it then.
  bool listBox(std::string_view id, const std::vector<std::string>& items, int& selected);
  // A bar of `size` pixels filled to `fraction` (0 to 1, limited; a value
  // that is not a number shows empty), with the percentage written on it.
  void progressBar(std::string_view id, float fraction, Imath::V2f size);

  // The size of the children drawn so far in the innermost open group or
  // frame (zero when none).
  Imath::V2f groupContentSize() const;
  // The size the group or frame `key` (in the current scope) measured in
  // the last pass that drew it; zero when it was never drawn.
  Imath::V2f rememberedSize(std::string_view key) const;
  // The box of the last widget drawn in this pass (empty before any).
  Imath::Box2f lastWidgetBox() const { return lastWidgetBox_; }

  // The box of the widget drawn under `path` in the last pass.
  std::optional<Imath::Box2f> widgetBox(std::string_view path) const;
  // Every widget of the last pass by its path.
  const std::map<std::string, Imath::Box2f, std::less<>>& widgetBoxes() const { return lastBoxes_; }

 private:
  // Makes this context ImGui's current one.
  void makeCurrent() const;
  std::string pathOf(std::string_view id) const;
  // The slider of horizontalSlider that moves `step` units per pixel dragged.
  bool fineSlider(float low, float high, float step, float& value);
  // Places a widget of `size` and moves ImGui's cursor there.
  void placeWidget(const Imath::V2f& size);
  // Records the last ImGui item under `id` and in the layout.
  void recordWidget(std::string_view id);
  // Holds key `index` down for the next pass.
  void pressKey(int index);
  void releasePassKeys();

  ImGuiContext* context_ = nullptr;
  unsigned canvasMoveId_ = 0;  // ImGuiID of the canvas window's move
  int width_ = 0;
  int height_ = 0;
  double lastPassTime_ = 0.0;
  UiLayout layout_;
  bool layoutSettled_ = true;
  std::vector<std::string> scopes_;
  std::vector<int> passKeys_;  // keys down for one pass
  std::map<std::string, Imath::Box2f, std::less<>> passBoxes_;
  std::map<std::string, Imath::Box2f, std::less<>> lastBoxes_;
  Imath::Box2f lastWidgetBox_;
  // The fine slider being dragged: its value and the pointer's x at the press.
  float fineDragValue_ = 0.0f;
  float fineDragX_ = 0.0f;
  // The text of the line edit being edited, by path: ImGui copies its own
  // text to the caller's buffer whenever they differ, and the caller
  // rewrites its buffer every pass.
  std::map<std::string, std::vector<char>, std::less<>> editTexts_;
  bool passEditing_ = false;
  bool editingText_ = false;
  // focusLineEdit's requests by path, until the line edit has the focus
  // (and shows the text asked for).
  std::map<std::string, std::optional<std::string>, std::less<>> focusRequests_;
  std::vector<Imath::Box2f> clips_;
  std::string passTooltip_;
  std::string shownTooltip_;
};

// One pass, ended when the drawing went through, abandoned when it threw.
class UiPass {
 public:
  explicit UiPass(UiContext& ui) : ui_(ui), open_(ui.beginPass()) {}
  ~UiPass() {
    if (open_) ui_.abandonPass();
  }
  UiPass(const UiPass&) = delete;
  UiPass& operator=(const UiPass&) = delete;

  bool open() const { return open_; }
  void finish() {
    if (!open_) return;
    open_ = false;
    ui_.endPass();
  }

 private:
  UiContext& ui_;
  bool open_;
};

// A clip for the widgets drawn while it lives.
class UiClip {
 public:
  UiClip(UiContext& ui, const Imath::Box2f& box) : ui_(ui) { ui_.pushClip(box); }
  ~UiClip() { ui_.popClip(); }
  UiClip(const UiClip&) = delete;
  UiClip& operator=(const UiClip&) = delete;

 private:
  UiContext& ui_;
};

// A scope for the ids of the widgets drawn while it lives.
class UiScope {
 public:
  UiScope(UiContext& ui, std::string_view name) : ui_(ui) { ui_.pushScope(name); }
  ~UiScope() { ui_.popScope(); }
  UiScope(const UiScope&) = delete;
  UiScope& operator=(const UiScope&) = delete;

 private:
  UiContext& ui_;
};

}  // namespace quorel
