/*
 * Tests array declarations through parseDecl. It parses a scope that first declares n = 3, and
 * returns whether parsing completed, the printed output and the root namespace. A declaration
 * gives an element type, up to three sizes and a value list. Sizes are written outermost first, so
 * the last one written becomes nx. An empty or -1 size is taken from the value count. Bad sizes
 * print a message naming the array and skip only that array.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decl_test_util.h"

namespace quorel {

namespace {

// Flattens elements in storage order into doubles; any element type not listed is reported as a
// test failure.
std::vector<double> elements(const cArray& a) {
  std::vector<double> v;
  for (int64_t i = 0; i < a.count(); ++i) {
    switch (a.type) {
      case tInt: v.push_back(a.as<int32_t>()[i]); break;
      case tUshort: v.push_back(a.as<uint16_t>()[i]); break;
      case tUchar: v.push_back(a.as<uint8_t>()[i]); break;
      case tFloat: v.push_back(a.as<float>()[i]); break;
      case tHalf: v.push_back(a.as<Imath::half>()[i]); break;
      case tDouble: v.push_back(a.as<double>()[i]); break;
      default: ADD_FAILURE() << "element type " << a.type;
    }
  }
  return v;
}

TEST(DeclArrays, DimensionsAndValues) {
  // Traces: "float k[2,3]" gives ny 2 and nx 3. In "int k[2,]" with 3 values, 3 / 2 rows is 1
  // column. n-1 and n-2 with n = 3 give ny 2 and nx 1. For unsigned short, 70000 wraps to 70000 -
  // 65536 = 4464, -1 becomes 65535 and 2.7 truncates to 2. In the double case, n/2 is 1.5, so the
  // division there is not integer.
  const struct {
    const char* statement;
    int32_t type, nx, ny, nz;
    std::vector<double> values;
  } cases[] = {
      {"float k[2,3] = {1, 2, 3, 4, 5, 6}", tFloat, 3, 2, 1, {1, 2, 3, 4, 5, 6}},
      {"int k[] = {1, 2, 3}", tInt, 3, 1, 1, {1, 2, 3}},
      {"int k[2,] = {1, 2, 3, 4, 5, 6}", tInt, 3, 2, 1, {1, 2, 3, 4, 5, 6}},
      {"int k[2,] = {1, 2, 3}", tInt, 1, 2, 1, {1, 2}},    // 3 / 2 rows: one column, 3 dropped
      {"int k[4] = {1, 2}", tInt, 4, 1, 1, {1, 2, 0, 0}},  // short value list: zeros
      {"int k[2] = {1, 2, 3}", tInt, 2, 1, 1, {1, 2}},     // long value list: dropped
      {"int k[2,2,] = {1, 2, 3, 4, 5, 6, 7, 8}", tInt, 2, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"int k[2,1,2] = {1}", tInt, 2, 1, 2, {1, 0, 0, 0}},
      {"int k[-1] = {4, 5}", tInt, 2, 1, 1, {4, 5}},  // -1 is "from the count"
      {"int k[1,-1] = {4, 5}", tInt, 2, 1, 1, {4, 5}},
      {"int k[3.9] = {1}", tInt, 3, 1, 1, {1, 0, 0}},  // sizes truncate
      {"int k[n-1, n-2] = {1}", tInt, 1, 2, 1, {1, 0}},
      {"int k[0] = {1}", tInt, 0, 1, 1, {}},
      {"unsigned short k[] = {70000, -1, 2.7}", tUshort, 3, 1, 1, {4464, 65535, 2}},
      {"unsigned char k[] = {-1, 256}", tUchar, 2, 1, 1, {255, 0}},
      {"half k[] = {1.5, -(2)}", tHalf, 2, 1, 1, {1.5, -2}},
      {"double k[] = {n/2, PI-PI}", tDouble, 2, 1, 1, {1.5, 0}},
  };
  for (const auto& c : cases) {
    // n is declared first so that sizes and values can use it.
    const DeclOutcome r = parseDecl(std::string("{ int n = 3 ") + c.statement + " }");
    ASSERT_TRUE(r.complete) << c.statement << r.out << r.err;
    EXPECT_EQ(r.out, "") << c.statement;
    EXPECT_EQ(r.root.rNs().findEntry("k")->type, tArray);
    const cArray& a = r.root.child("k").rCa();
    EXPECT_EQ(a.type, c.type) << c.statement;
    EXPECT_EQ(a.nx, c.nx) << c.statement;
    EXPECT_EQ(a.ny, c.ny) << c.statement;
    EXPECT_EQ(a.nz, c.nz) << c.statement;
    EXPECT_EQ(elements(a), c.values) << c.statement;
    // Exactly n and k remain, so nothing made while evaluating sizes is left in the scope.
    EXPECT_EQ(r.root.rNs().size(), 2u) << c.statement;  // n and k: no temporaries stay
  }
}

// A bad array is reported and skipped; the next array in the same scope is
// not disturbed by anything the bad one left.
TEST(DeclArrays, BadSizesAreSkippedCleanly) {
  // A size of 0 next to a count-derived size leaves nothing to divide the count by. 1e300 and 1/0
  // are too large, while -1/0 counts as negative.
  const struct {
    const char* statement;
    std::string message;
  } cases[] = {
      {"int bad[0,] = {1, 2}", "[bad] array size cannot come from the values with a size of 0"},
      {"int bad[0,0,] = {1}", "[bad] array size cannot come from the values with a size of 0"},
      {"int bad[-2] = {1}", "[bad] negative array size"},
      {"int bad[2,-3] = {1}", "[bad] negative array size"},
      {"int bad[-1,] = {1}", "[bad] negative array size"},
      {"int bad[100000, 100000, 100000] = {1}", "[bad] array too large"},
      {"double bad[1e300] = {1}", "[bad] array too large"},
      {"double bad[4096, 4097] = {1}", "[bad] array too large"},
      {"int bad[1/0] = {1}", "[bad] array too large"},
      {"int bad[-1/0] = {1}", "[bad] negative array size"},
  };
  for (const auto& c : cases) {
    // After the bad array come a good one and a struct with its own array; both must still be
    // built normally.
    const DeclOutcome r =
        parseDecl(std::string("{ ") + c.statement + " int good[] = {7, 8} struct s { int q[] = {1} } }");
    EXPECT_TRUE(r.complete) << c.statement;
    EXPECT_EQ(r.out, c.message) << c.statement;
    EXPECT_FALSE(r.root.has("bad")) << c.statement;
    // The two entries are good and s; the bad array adds nothing.
    EXPECT_EQ(r.root.rNs().size(), 2u) << c.statement;
    EXPECT_EQ(elements(r.root.child("good").rCa()), (std::vector<double>{7, 8})) << c.statement;
  }
}

TEST(DeclArrays, NaNSizeIsZero) {
  // z/z is NaN, and a NaN size becomes 0 instead of an error.
  const DeclOutcome r = parseDecl("{ double z = 0 float k[z/z] = {1} }");
  ASSERT_TRUE(r.complete);
  EXPECT_EQ(r.root.child("k").rCa().nx, 0);
}

}  // namespace

}  // namespace quorel
