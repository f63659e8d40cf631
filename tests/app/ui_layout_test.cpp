/*
 * Tests UiLayout, which places widgets inside nested groups. Each group opens with beginGroup, and
 * each of its widgets asks placeItem for a corner and reports its box through addToExtent.
 * endGroup returns the box the group took. A group that starts from a far corner needs its own
 * size to place its children, so the layout runs in passes: reset opens each pass, and settled()
 * tells whether the sizes measured before held. The third argument of beginGroup is padding added
 * on every side, and the optional fourth gives the group a fixed outer box.
 */
#include "app/ui/ui_layout.h"

#include <gtest/gtest.h>

namespace quorel {

namespace {

using Imath::Box2f;
using Imath::V2f;

const Box2f kWindow(V2f(0, 0), V2f(1000, 800));
constexpr float kGap = UiLayout::kSpacing;

// Mirrors what a widget does: it asks for its corner, then records its box so the group's extent
// grows and the next item moves past it.
Box2f placeWidget(UiLayout& layout, V2f size) {
  const V2f pos = layout.placeItem(size);
  const Box2f box(pos, pos + size);
  layout.addToExtent(box);
  return box;
}

TEST(UiLayout, DirectionsAndStartCornersPlaceChildrenInOrder) {
  // Two 100 x 20 widgets in a 1000 x 800 window: going left, the first starts at x = 1000 - 100 =
  // 900 and the second at 900 - kGap - 100; going up, the first starts at y = 800 - 20 = 780.
  const struct {
    int flags;
    V2f first, second;  // top-left corners of two 100 x 20 widgets
  } cases[] = {
      {0x552, V2f(0, 0), V2f(0, 20 + kGap)},                  // down from the top left
      {0x554, V2f(0, 0), V2f(100 + kGap, 0)},                 // right from the top left
      {0x664, V2f(900, 0), V2f(800 - kGap, 0)},               // left from the top right
      {0x992, V2f(0, 780), V2f(0, 760 - kGap)},               // up from the bottom left
  };
  for (const auto& c : cases) {
    UiLayout layout;
    const Box2f outer = kWindow;
    // Two passes: the first measures the group, the second places it.
    for (int pass = 0; pass < 2; ++pass) {
      layout.reset(kWindow);
      layout.beginGroup("outer", kLayoutNone, 0.0f, &outer);
      layout.beginGroup("g", c.flags, 0.0f);
      const Box2f a = placeWidget(layout, V2f(100, 20));
      const Box2f b = placeWidget(layout, V2f(100, 20));
      layout.endGroup();
      layout.endGroup();
      // Only the second pass is checked, because a group's placement from a far corner uses the
      // size measured on the first.
      if (pass == 1) {
        EXPECT_EQ(a.min, c.first) << std::hex << c.flags;
        EXPECT_EQ(b.min, c.second) << std::hex << c.flags;
      }
    }
  }
}

TEST(UiLayout, GroupsGrowingLeftwardsSettleOnTheSecondPass) {
  UiLayout layout;
  const auto pass = [&] {
    layout.reset(kWindow);
    layout.beginGroup("border", kLayoutNone, 0.0f, &kWindow);
    // Blocks from the top right leftwards; each stacks upwards from its
    // bottom left, so its place needs its size.
    layout.beginGroup("panels", 0x664, 0.0f);
    Box2f blocks[2];
    for (int i = 0; i < 2; ++i) {
      layout.beginGroup(i == 0 ? "first" : "second", 0x992, 5.0f);
      placeWidget(layout, V2f(80, 20));
      placeWidget(layout, V2f(60, 20));
      blocks[i] = layout.endGroup();
    }
    layout.endGroup();
    layout.endGroup();
    return std::make_pair(blocks[0], blocks[1]);
  };
  pass();
  // On the first pass the blocks' sizes are not yet known, so the layout has not settled. The
  // second pass repeats the same calls with those sizes and settles.
  EXPECT_FALSE(layout.settled());
  const auto [first, second] = pass();
  EXPECT_TRUE(layout.settled());
  // A block is its widest widget plus padding 5 on both sides, and two 20-high widgets with a gap
  // between them plus the same padding: 90 x (50 + kGap).
  const V2f blockSize(80 + 10, 20 + kGap + 20 + 10);
  EXPECT_EQ(first.max.x, 1000);  // the first block at the right edge
  EXPECT_EQ(first.min.y, 0);
  EXPECT_EQ(first.size(), blockSize);
  EXPECT_EQ(second.max.x, first.min.x - kGap);
  EXPECT_EQ(second.min.y, 0);
  // A third pass gives the same box and stays settled.
  EXPECT_TRUE(pass().first == first);
  EXPECT_TRUE(layout.settled());
}

TEST(UiLayout, InAGroupWithoutLayoutChildrenSitInTheirOwnStartCorner) {
  UiLayout layout;
  const Box2f border(V2f(20, 20), V2f(980, 780));
  Box2f menu, panels, inherited;
  for (int pass = 0; pass < 2; ++pass) {
    layout.reset(kWindow);
    layout.beginGroup("border", kLayoutNone, 0.0f, &border);
    layout.beginGroup("menu", 0x554, 0.0f);
    placeWidget(layout, V2f(60, 20));
    menu = layout.endGroup();
    layout.beginGroup("panels", 0x664, 0.0f);
    placeWidget(layout, V2f(100, 50));
    panels = layout.endGroup();
    // The enclosing layout: none, so the top left.
    layout.beginGroup("help", kLayoutDefault, 0.0f);
    placeWidget(layout, V2f(300, 200));
    inherited = layout.endGroup();
    layout.endGroup();
  }
  // The border is inset by 20. The menu, going right, starts at its top left. The panels, going
  // left, end at its right edge 980, so they begin at 980 - 100 = 880.
  EXPECT_EQ(menu.min, V2f(20, 20));
  EXPECT_EQ(panels.min, V2f(880, 20));
  EXPECT_EQ(panels.max, V2f(980, 70));
  EXPECT_EQ(inherited.min, V2f(20, 20));
}

// An empty group with padding 4 still takes 4 on each side, 8 x 8 in all. An unpadded empty group
// has an empty box and adds no gap, so the widget after both starts at y = 8 + kGap.
TEST(UiLayout, AnEmptyFrameStillShowsAndAnEmptyGroupTakesNoRoom) {
  UiLayout layout;
  layout.reset(kWindow);
  layout.beginGroup("column", 0x552, 0.0f);
  const Box2f frame = [&] {
    layout.beginGroup("empty frame", 0x992, 4.0f);
    return layout.endGroup();
  }();
  layout.beginGroup("empty group", 0x552, 0.0f);
  const Box2f group = layout.endGroup();
  const Box2f after = placeWidget(layout, V2f(10, 10));
  layout.endGroup();
  EXPECT_EQ(frame.size(), V2f(8, 8));
  EXPECT_TRUE(group.isEmpty());
  EXPECT_EQ(after.min, V2f(0, 8 + kGap));
}

}  // namespace

}  // namespace quorel
