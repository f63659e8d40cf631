#pragma once
// Placement of the widget layer's groups and widgets, in window pixels (y
// down). Dear ImGui places items top-down only; the panels also grow
// leftwards from the right edge and upwards from the bottom, so the layer
// places every item itself and tells ImGui where.
//
// Layout flags of a group: the low nibble is the direction (kLayoutNone,
// kLayoutVertical, kLayoutHorizontal); the next nibble the start corner
// (bit 2 of it: start at the right, bit 8: start at the bottom), repeated in
// the nibble above (0x554 horizontal from the top left, 0x664 horizontal
// from the top right, 0x552 vertical from the top left, 0x992 vertical from
// the bottom left); kLayoutDefault takes the enclosing group's layout.
//
// A group's children are placed from its start corner in its direction. A
// group placed inside a group without layout sits in that group's corner
// named by its own start corner. Growing leftwards or upwards needs a
// group's size before its children are drawn: it is the size measured in
// the previous pass under the same key; settled() tells whether any
// measured size changed in this pass (then another pass places it right).

#include <Imath/ImathBox.h>
#include <Imath/ImathVec.h>

#include <map>
#include <string>
#include <vector>

namespace quorel {

inline constexpr int kLayoutNone = 0x1;
inline constexpr int kLayoutVertical = 0x2;
inline constexpr int kLayoutHorizontal = 0x4;
inline constexpr int kLayoutDefault = 0x4000;

class UiLayout {
 public:
  // Gap between neighbouring items, pixels.
  static constexpr float kSpacing = 4.0f;

  // Starts a pass over the window box: a root group, vertical from the top
  // left. Measured sizes of earlier passes are kept.
  void reset(const Imath::Box2f& window);

  // Top-left corner for a widget of `size` in the current group; advances
  // the group's cursor. Afterwards addToExtent() with the box really drawn.
  Imath::V2f placeItem(const Imath::V2f& size);
  void addToExtent(const Imath::Box2f& box);

  // Opens a group under `key` with `flags`, its children inset by
  // `padding`. With `fixed` the group covers that box; otherwise its parent
  // places it with its remembered size. Answers the box it is expected to
  // cover (empty when nothing is remembered yet).
  Imath::Box2f beginGroup(const std::string& key, int flags, float padding, const Imath::Box2f* fixed = nullptr);
  // Closes the current group; its box (its children's extent grown by the
  // padding, or the fixed box) joins the parent's extent and is answered.
  Imath::Box2f endGroup();

  // The extent of the children drawn so far in the current group.
  Imath::Box2f currentExtent() const { return stack_.back().extent; }

  // The size measured for the group `key` (not fixed) in the last pass
  // that ended it; zero when none did.
  Imath::V2f rememberedSize(const std::string& key) const;

  bool settled() const { return settled_; }
  // Open groups, the root included.
  std::size_t depth() const { return stack_.size(); }

 private:
  struct Group {
    int flags = kLayoutVertical;
    float padding = 0.0f;
    std::string key;
    bool fixed = false;
    Imath::Box2f box;      // expected box (fixed, or placed with the remembered size)
    Imath::V2f anchor;     // start corner inside the padding
    Imath::V2f cursor;     // where the next child starts
    Imath::V2f parentCursor;  // the parent's cursor before this group was placed
    Imath::Box2f extent;   // children drawn so far
  };

  int resolveFlags(int flags) const;
  // Moves the group's cursor past a child of `size`.
  static void advance(Group& g, const Imath::V2f& size);
  Imath::V2f positionInParent(const Imath::V2f& size, int childFlags);

  std::vector<Group> stack_;
  std::map<std::string, Imath::V2f> sizes_;
  bool settled_ = true;
};

}  // namespace quorel
