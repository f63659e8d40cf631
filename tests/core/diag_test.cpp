/*
 * Checks the trace helpers. They print a value right-aligned in a 15-character column and then
 * their text, either to diag() or to the stream given, and they return that stream.
 */
#include "quorel/diag.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quorel {

TEST(DiagTest, TraceValueRightAlignsAndKeepsTheStreamFormat) {
  std::ostringstream out;
  DiagRedirect redirect(out);
  traceValue(42, " size");
  // The third argument sets the precision for this call only. The next call prints six significant
  // digits again.
  traceValue(1.0 / 3, " third", 15);
  traceValue(1.0 / 3, " third");  // back to six digits
  EXPECT_EQ(out.str(),
            "             42 size\n"
            "0.333333333333333 third\n"
            "       0.333333 third\n");
}

TEST(DiagTest, TraceLinesGoToTheStreamGivenOrToDiag) {
  std::ostringstream diagnostics, other;
  DiagRedirect redirect(diagnostics);
  EXPECT_EQ(&traceCount(other, 7, " seven"), &other);
  // A label longer than the column is printed whole and then repeated in quotes.
  EXPECT_EQ(&traceLabel(other, "a label longer than the column"), &other);  // never cut
  EXPECT_EQ(&traceCount(2.5f, " value"), &diagnostics);
  EXPECT_EQ(&traceLabel("go"), &diagnostics);
  EXPECT_EQ(other.str(),
            "              7 seven\n"
            "a label longer than the column \"a label longer than the column\"\n");
  EXPECT_EQ(diagnostics.str(),
            "            2.5 value\n"
            "             go \"go\"\n");
}

}  // namespace quorel
