#include "quorel/numbers.h"

#include <gtest/gtest.h>

namespace quorel {

TEST(AngleConversionTest, QuarterTurnsConvertExactly) {
  struct Case {
    double degrees, radians;
  };
  for (const Case& c :
       {Case{0, 0}, Case{45, kPi / 4}, Case{90, kPi / 2}, Case{180, kPi}, Case{-180, -kPi}, Case{360, 2 * kPi}}) {
    EXPECT_EQ(radians(c.degrees), c.radians) << c.degrees;
    EXPECT_EQ(degrees(c.radians), c.degrees) << c.degrees;
  }
}

TEST(AngleConversionTest, RoundTripStaysWithinAnUlpOrTwo) {
  for (double d = -720; d <= 720; d += 0.37) EXPECT_DOUBLE_EQ(degrees(radians(d)), d) << d;
}

// Poses are fitted through these conversions and compared bit for bit, so
// the order of the operations is part of the result: each input below
// rounds differently under the other orders.
TEST(AngleConversionTest, MultipliesByPiFirstAndDividesByPiFirst) {
  for (double d : {19.0, 41.0, 43.0, 67.0}) {
    EXPECT_EQ(radians(d), d * kPi / 180) << d;
    EXPECT_NE(radians(d), d / 180 * kPi) << d;
    EXPECT_NE(radians(d), d * (kPi / 180)) << d;
  }
  for (double r : {0.7, 3.5, 4.5}) {
    EXPECT_EQ(degrees(r), r / kPi * 180) << r;
    EXPECT_NE(degrees(r), r * 180 / kPi) << r;
    EXPECT_NE(degrees(r), r * (180 / kPi)) << r;
  }
}

}  // namespace quorel
