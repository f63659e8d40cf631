/*
 * Places groups and widgets in window pixels with a stack of open groups, each moving a cursor
 * from its start corner in its direction by an item's size plus kSpacing. A pass calls reset, then
 * nests beginGroup and endGroup around placeItem and addToExtent; the root group pushed by reset
 * stays open. A group that is not fixed is placed with the size remembered under its key, and
 * endGroup stores the size measured from its children's extent, clearing settled_ when it is new
 * or differs so the caller draws another pass.
 */
#include "app/ui/ui_layout.h"

#include <cassert>

namespace quorel {

namespace {
constexpr int kDirectionMask = 0xF;
constexpr int kRootFlags = 0x552;

int direction(int flags) { return flags & kDirectionMask; }
bool startsRight(int flags) { return ((flags >> 4) & 0x2) != 0; }
bool startsBottom(int flags) { return ((flags >> 4) & 0x8) != 0; }

// The corner of `box` where a group with `flags` starts.
Imath::V2f startCorner(const Imath::Box2f& box, int flags) {
  return {startsRight(flags) ? box.max.x : box.min.x, startsBottom(flags) ? box.max.y : box.min.y};
}

// A size counts as area when either side is positive, so a row with width but no height still
// advances the cursor.
bool hasArea(const Imath::V2f& size) { return size.x > 0.0f || size.y > 0.0f; }
}  // namespace

void UiLayout::reset(const Imath::Box2f& window) {
  stack_.clear();
  settled_ = true;
  Group root;
  // The root is fixed to the whole window and vertical from its top left; these are also the flags
  // a kLayoutDefault group gets when no group is open.
  root.flags = kRootFlags;
  root.fixed = true;
  root.box = window;
  root.anchor = root.cursor = window.min;
  stack_.push_back(root);
}

Imath::V2f UiLayout::rememberedSize(const std::string& key) const {
  const auto known = sizes_.find(key);
  return known != sizes_.end() ? known->second : Imath::V2f(0.0f);
}

int UiLayout::resolveFlags(int flags) const {
  // A kLayoutDefault group copies all of its parent's flags, start corner included, not just the
  // direction.
  if ((flags & kLayoutDefault) == 0) return flags;
  return stack_.empty() ? kRootFlags : stack_.back().flags;
}

// Widgets in a group without layout stack downwards from its top left.
void UiLayout::advance(Group& g, const Imath::V2f& size) {
  if (!hasArea(size)) return;
  // E.g. a horizontal group starting at the right with its cursor at x 800 places a 50-wide child
  // at 750 and moves the cursor to 746.
  if (direction(g.flags) == kLayoutHorizontal)
    g.cursor.x += startsRight(g.flags) ? -(size.x + kSpacing) : size.x + kSpacing;
  else
    g.cursor.y += direction(g.flags) == kLayoutVertical && startsBottom(g.flags) ? -(size.y + kSpacing)
                                                                                 : size.y + kSpacing;
}

Imath::V2f UiLayout::placeItem(const Imath::V2f& size) {
  assert(!stack_.empty());
  Group& g = stack_.back();
  const bool vertical = direction(g.flags) == kLayoutVertical;
  Imath::V2f pos;
  if (direction(g.flags) == kLayoutHorizontal) {
    pos.x = startsRight(g.flags) ? g.cursor.x - size.x : g.cursor.x;
    pos.y = startsBottom(g.flags) ? g.anchor.y - size.y : g.anchor.y;
  } else {
    pos.x = vertical && startsRight(g.flags) ? g.anchor.x - size.x : g.anchor.x;
    pos.y = vertical && startsBottom(g.flags) ? g.cursor.y - size.y : g.cursor.y;
  }
  advance(g, size);
  return pos;
}

void UiLayout::addToExtent(const Imath::Box2f& box) {
  assert(!stack_.empty());
  if (!box.isEmpty()) stack_.back().extent.extendBy(box);
}

Imath::V2f UiLayout::positionInParent(const Imath::V2f& size, int childFlags) {
  const Group& parent = stack_.back();
  if (direction(parent.flags) != kLayoutNone) return placeItem(size);
  // Without layout a group sits in the parent's corner it starts from.
  Imath::Box2f inner = parent.box;
  inner.min += Imath::V2f(parent.padding);
  inner.max -= Imath::V2f(parent.padding);
  const Imath::V2f corner = startCorner(inner, childFlags);
  return {startsRight(childFlags) ? corner.x - size.x : corner.x,
          startsBottom(childFlags) ? corner.y - size.y : corner.y};
}

Imath::Box2f UiLayout::beginGroup(const std::string& key, int flags, float padding, const Imath::Box2f* fixed) {
  assert(!stack_.empty());
  Group g;
  g.flags = resolveFlags(flags);
  g.padding = padding;
  g.key = key;
  if (fixed != nullptr) {
    g.fixed = true;
    g.box = *fixed;
  } else {
    const auto known = sizes_.find(key);
    const Imath::V2f size = known != sizes_.end() ? known->second : Imath::V2f(0.0f);
    // Saved before placing, since endGroup rewinds the parent's cursor to here and advances it by
    // the measured size instead.
    g.parentCursor = stack_.back().cursor;
    const Imath::V2f pos = positionInParent(size, g.flags);
    g.box = Imath::Box2f(pos, pos + size);
  }
  // With nothing remembered the box is a point and the inset box inverted:
  // its start corner still lies where the parent's growth puts it, so the
  // children start in the right place.
  const Imath::Box2f inner(g.box.min + Imath::V2f(padding), g.box.max - Imath::V2f(padding));
  g.anchor = g.cursor = startCorner(inner, g.flags);
  stack_.push_back(g);
  // A zero-size box answers empty, so beginFrame skips drawing a frame not yet measured.
  return hasArea(g.box.size()) ? g.box : Imath::Box2f();
}

Imath::Box2f UiLayout::endGroup() {
  assert(stack_.size() > 1);
  const Group g = stack_.back();
  stack_.pop_back();
  // A fixed group answers its given box and is never stored in sizes_, whatever its children
  // cover.
  Imath::Box2f box = g.fixed ? g.box : Imath::Box2f();
  if (!g.fixed) {
    if (!g.extent.isEmpty())
      box = Imath::Box2f(g.extent.min - Imath::V2f(g.padding), g.extent.max + Imath::V2f(g.padding));
    else if (g.padding > 0.0f)  // an empty frame still shows
      box = Imath::Box2f(g.anchor - Imath::V2f(g.padding), g.anchor + Imath::V2f(g.padding));
    const Imath::V2f size = box.isEmpty() ? Imath::V2f(0.0f) : box.size();
    const auto known = sizes_.find(g.key);
    if (known == sizes_.end()) {
      sizes_.emplace(g.key, size);
      // A new key measured with zero size leaves the pass settled, since placing it with the zero
      // default was already right.
      if (hasArea(size)) settled_ = false;
    } else if (known->second != size) {
      known->second = size;
      settled_ = false;
    }
    // Siblings after it start from its measured size, not the remembered one.
    Group& parent = stack_.back();
    if (direction(parent.flags) != kLayoutNone) {
      // Only a parent with a direction advances; in a group without layout each child is placed
      // from a corner, not the cursor.
      parent.cursor = g.parentCursor;
      advance(parent, size);
    }
  }
  addToExtent(box);
  return box;
}

}  // namespace quorel
