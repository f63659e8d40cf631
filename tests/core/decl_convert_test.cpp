/*
 * Tests how a double is stored as each narrower type. For integer targets, the table shows
 * truncation toward zero, then saturation to short or int, then keeping low bits. For example,
 * 70000 saturates to short 32767 = 0x7fff, and its low byte 0xff gives char -1 and unsigned char
 * 255. For half, a tie in the normal range rounds away from zero where Imath rounds to even;
 * everything else, subnormals included, matches Imath. declValue and declFillArray apply these
 * same rules.
 */
#include "core/decl_convert.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace quorel {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DeclConvert, IntegersTruncateThenKeepTheLowBits) {
  const struct {
    double v;
    int64_t c, uc, s, us, i, ui;  // char, unsigned char, short, unsigned short, int, unsigned
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0},
      {2.9, 2, 2, 2, 2, 2, 2},
      {-2.9, -2, 254, -2, 65534, -2, 4294967294},
      {-1, -1, 255, -1, 65535, -1, 4294967295},
      {200, -56, 200, 200, 200, 200, 200},
      {300, 44, 44, 300, 300, 300, 300},
      {70000, -1, 255, 32767, 4464, 70000, 70000},  // short saturates, unsigned short wraps
      {-40000, 0, 0, -32768, 25536, -40000, 4294927296},
      {4294967296.0, -1, 255, 32767, 65535, 2147483647, 0},
      {1e300, -1, 255, 32767, 65535, 2147483647, 4294967295},
      {-1e300, 0, 0, -32768, 0, -2147483648, 0},
      {kInf, -1, 255, 32767, 65535, 2147483647, 4294967295},
      {-kInf, 0, 0, -32768, 0, -2147483648, 0},
      {kNaN, 0, 0, 0, 0, 0, 0},
  };
  // Traces: unsigned short keeps the low 16 bits of the saturated int, so 4294967296 becomes
  // 2147483647 = 0x7fffffff, then 65535. Unsigned keeps the low 32 bits of a wider value, so
  // 4294967296 becomes 0 and -40000 becomes 4294927296. NaN gives 0 everywhere.
  for (const auto& c : cases) {
    EXPECT_EQ(declToChar(c.v), c.c) << c.v;
    EXPECT_EQ(declToUchar(c.v), c.uc) << c.v;
    EXPECT_EQ(declToShort(c.v), c.s) << c.v;
    EXPECT_EQ(declToUshort(c.v), c.us) << c.v;
    EXPECT_EQ(declToInt(c.v), c.i) << c.v;
    EXPECT_EQ(declToUint(c.v), c.ui) << c.v;
  }
}

TEST(DeclConvert, HalfRoundsHalfUpInTheNormalRange) {
  // Half has 10 fraction bits, so its step at 1 is 2^-10, and 2^-11 lies exactly between two
  // halves.
  const double tieAboveOne = 1.0 + std::ldexp(1.0, -11);  // halfway between 1 and the next half
  const struct {
    double v;
    uint16_t bits;
  } cases[] = {
      {0.0, 0x0000},
      {-0.0, 0x0000},  // zero of either sign is +0
      {1.0, 0x3c00},
      {tieAboveOne, 0x3c01},  // Imath rounds this tie to even: 0x3c00
      {-tieAboveOne, 0xbc01},
      {1.0 + 3 * std::ldexp(1.0, -11), 0x3c02},
      {std::ldexp(1.0, -14) * (1 + std::ldexp(1.0, -11)), 0x0401},  // smallest normal, tie
      {32784.0, 0x7801},                                            // tie in the top binade
      {65504.0, 0x7bff},
      {65520.0, 0x7c00},  // rounds up into infinity
      {1e6, 0x7c00},
      {-1e6, 0xfc00},
      {std::ldexp(1.0, -24), 0x0001},  // subnormal: Imath
      {std::ldexp(3.0, -25), 0x0002},  // subnormal tie: Imath (to even)
      {kInf, 0x7c00},
  };
  for (const auto& c : cases) EXPECT_EQ(declToHalf(c.v).bits(), c.bits) << c.v;
  // Imath gives 0x3c00 for the same tie, so the expected 0x3c01 really differs from Imath.
  EXPECT_EQ(Imath::half(static_cast<float>(tieAboveOne)).bits(), 0x3c00);
  // NaN stays NaN.
  EXPECT_TRUE(declToHalf(kNaN).isNan());
}

TEST(DeclConvert, HalfAgreesWithImathAwayFromTies) {
  std::mt19937 rng(7);
  // Exponents from -16 to 16.5 cover subnormal halves through values past the largest finite half,
  // 65504.
  std::uniform_real_distribution<float> exponent(-16.0f, 16.5f);
  for (int i = 0; i < 20000; ++i) {
    const float f = std::exp2(exponent(rng)) * (i % 2 != 0 ? -1.0f : 1.0f);
    // A float has 23 fraction bits and a half has 10. The 13 bits dropped equal exactly 0x1000
    // only on a tie.
    const uint32_t low13 = std::bit_cast<uint32_t>(f) & 0x1fff;
    const uint16_t ours = declToHalf(f).bits();
    const uint16_t imath = Imath::half(f).bits();
    // Ties at or above 2^-14, the smallest normal half, must round to a larger magnitude. All
    // other inputs must match Imath bit for bit.
    if (low13 == 0x1000 && std::fabs(f) >= std::ldexp(1.0f, -14)) {
      EXPECT_GT(std::fabs(static_cast<float>(declToHalf(f))), std::fabs(f)) << f;  // a tie goes away from zero
    } else {
      EXPECT_EQ(ours, imath) << f;
    }
  }
}

TEST(DeclConvert, ValueAndArrayFillUseTheSameRules) {
  EXPECT_EQ(declValue(tUint, -1).getv<tUint>(), 4294967295u);
  EXPECT_EQ(declValue(tUshort, 70000).getv<tUshort>(), 4464);
  EXPECT_EQ(declValue(tFloat, 0.1).getv<tFloat>(), 0.1f);
  EXPECT_EQ(declValue(tDouble, 0.1).getv<tDouble>(), 0.1);
  EXPECT_EQ(declValue(tHalf, 1.0 + std::ldexp(1.0, -11)).getv<tHalf>().bits(), 0x3c01);

  cArray a(tUshort, 3, 1, 1);
  const double values[] = {70000, -1, 5, 9};
  // Four values meet three elements: the extra value is dropped without an error, and each stored
  // value wraps as in declToUshort.
  declFillArray(a, values, 4);  // the fourth value has no element
  EXPECT_EQ(a.as<uint16_t>()[0], 4464);
  EXPECT_EQ(a.as<uint16_t>()[1], 65535);
  EXPECT_EQ(a.as<uint16_t>()[2], 5);
}

}  // namespace

}  // namespace quorel
