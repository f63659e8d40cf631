#include "mesh/io/isolated_call.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/thrown.h"

namespace quorel {

namespace {

// What a reader process can do, and what its caller sees: the answer, or a
// message; the caller itself never crashes or waits for good. (A fault the
// sanitizers catch ends the child by exit, not by signal: abort stands for
// every signal.)
TEST(IsolatedCall, AnswersAndFailuresComeBackAsMessages) {
  struct Case {
    const char* what;
    std::function<std::string()> work;
    std::string answer, message;
  } cases[] = {
      {"answer", [] { return std::string("bytes\0with a zero", 17); }, std::string("bytes\0with a zero", 17),
       "<nothing thrown>"},
      {"raise", []() -> std::string { throw "Read Error"; }, "", "job: Read Error"},
      {"abort", []() -> std::string { std::abort(); }, "", "job: crashed (signal 6: Aborted)"},
      {"loop",
       []() -> std::string {
         for (;;) ::pause();
       },
       "", "job: gave no answer within 1 s"},
      {"too long", [] { return std::string(100, 'x'); }, "", "job: answered more than 10 bytes"},
      {"silent exit", []() -> std::string { ::_exit(3); }, "", "job: the reader process ended without an answer"},
  };
  for (const Case& c : cases) {
    std::string answer;
    const std::string message =
        thrown([&] { answer = runIsolated("job", c.work, 1, c.what == std::string("too long") ? 10 : 1000); });
    EXPECT_EQ(message, c.message) << c.what;
    EXPECT_EQ(answer, c.answer) << c.what;
  }
}

}  // namespace

}  // namespace quorel
