#include "quorel/diag.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(DiagTest, TraceValueRightAlignsAndKeepsTheStreamFormat) {
  std::ostringstream out;
  DiagRedirect redirect(out);
  traceValue(42, " size");
  traceValue(1.0 / 3, " third", 15);
  traceValue(1.0 / 3, " third");  // back to six digits
  EXPECT_EQ(out.str(),
            "             42 size\n"
            "0.333333333333333 third\n"
            "       0.333333 third\n");
}
