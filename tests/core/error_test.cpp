/*
 * Checks raiseError. It formats its message with one string argument and throws it as a const
 * char*, cut to at most kErrorMessageMax - 1 characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "quorel/error.h"

namespace quorel {

namespace {

const char* raised(const char* format, const char* text) {
  try {
    raiseError(format, text);
  } catch (const char* m) {
    return m;
  }
  return nullptr;
}

TEST(RaiseError, FormatsAndBoundsTheMessage) {
  EXPECT_STREQ(raised("[%s] not found", "abc"), "[abc] not found");
  const std::string longName(2 * kErrorMessageMax, 'z');
  // A name twice the bound gives exactly kErrorMessageMax - 1 characters, leaving room for the
  // terminating NUL.
  EXPECT_EQ(std::string(raised("[%s] not found", longName.c_str())).size(), kErrorMessageMax - 1);
}

// The reason comes after the path: a message about the longest path the
// system takes keeps both whole.
TEST(RaiseError, AMessageAboutTheLongestPathKeepsItsReason) {
  // A 4095-character path. The expected message is 12 + 4095 + 27 = 4134 characters, and it must
  // come back uncut, with the reason after the path.
  const std::string path = "/" + std::string(4094, 'p');
  EXPECT_EQ(std::string(raised("read error: %s: No such file or directory", path.c_str())),
            "read error: " + path + ": No such file or directory");
}

TEST(RaiseError, ASecondRaiseInsideACatchKeepsTheFirstMessage) {
  try {
    raiseError("[%s] not found", "first");
  } catch (const char* first) {
    // The first pointer must still read its own text after a second raise made inside the catch.
    const char* second = raised("[%s] already found", "second");
    EXPECT_STREQ(first, "[first] not found");
    EXPECT_STREQ(second, "[second] already found");
  }
}

}  // namespace

}  // namespace quorel
