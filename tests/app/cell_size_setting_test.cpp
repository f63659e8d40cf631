// The window's cell size: "mesh"/"cell_mm"/"value" of the configuration
// when it is a float a printed cell can measure, else the page's 19.05 mm.

#include "app/cell_size_setting.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorel {

namespace {

// Builds a configuration whose "mesh" namespace holds a "cell_mm" namespace holding "value". The
// value is stored under its own type, so each case changes only the stored value.
pnt configWithCellSize(const pnt& value) {
  pnt config = pnt::make(tNameSpace);
  const pnt& widget = config.addNameSpace("mesh", {}).addNameSpace("cell_mm", {});
  widget.rNs().insert("value", value.type(), value);
  return config;
}

}  // namespace

// Each case differs only in the stored value: 20 is accepted, 1e6 is out of range, NaN is not
// finite. The string "20" shows that a number written as text still falls back to the default.
TEST(CellSizeSetting, FromTheConfiguration) {
  struct Case {
    const char* what;
    pnt value;
    double expected;
  } cases[] = {{"a float", pnt::make(tFloat), 20.0},
               {"out of range", pnt::make(tFloat), kDefaultCellMillimetres},
               {"not finite", pnt::make(tFloat), kDefaultCellMillimetres},
               {"not a float", pnt::make(tString), kDefaultCellMillimetres}};
  cases[0].value.rFloat() = 20.0f;
  cases[1].value.rFloat() = 1e6f;
  cases[2].value.rFloat() = std::numeric_limits<float>::quiet_NaN();
  cases[3].value.rString() = "20";
  for (const Case& c : cases) {
    const ModelUnits units = configuredModelUnits(configWithCellSize(c.value));
    EXPECT_DOUBLE_EQ(units.cellMillimetres, c.expected) << c.what;
  }
}

// Covers a configuration with no "mesh" at all and one whose "mesh" is a string rather than a
// namespace; neither has a "cell_mm" to read.
TEST(CellSizeSetting, AConfigurationWithoutItHasThePagesCells) {
  EXPECT_DOUBLE_EQ(configuredModelUnits(pnt::make(tNameSpace)).cellMillimetres, kDefaultCellMillimetres);
  pnt notAMap = pnt::make(tNameSpace);
  notAMap.addString("mesh", "cell_mm");
  EXPECT_DOUBLE_EQ(configuredModelUnits(notAMap).cellMillimetres, kDefaultCellMillimetres);
}

}  // namespace quorel
