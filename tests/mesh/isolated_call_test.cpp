#include "mesh/io/isolated_call.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// A reader that wants more memory than it was given fails, and its caller
// hears of it; the caller's own memory is untouched.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOREL_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUOREL_UNDER_ASAN 1
#endif

TEST(IsolatedCall, AGreedyReaderIsStoppedByItsMemoryLimit) {
#ifdef QUOREL_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer's allocator reports and ends the process itself instead of failing an allocation";
#endif
  const auto greedy = []() -> std::string {
    std::vector<std::string> held;
    for (int i = 0; i < 64; ++i) held.emplace_back(std::size_t{64} << 20, 'x');  // 4 GiB in all
    return std::to_string(held.size());
  };
  const std::string message = thrown([&] { runIsolated("job", greedy, 60, 1000, std::size_t{256} << 20); });
  EXPECT_EQ(message, "job: needs more than its 256 MiB of memory");
}

// Whether process `pid` has ended (gone, or a zombie no one has reaped yet).
bool hasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, name, state;
  if (!(stat >> pidField >> name >> state)) return true;
  return state == "Z" || state == "X";
}

// A caller killed while its reader runs takes the reader with it: nothing
// is left running (the reader here would wait for good).
TEST(IsolatedCall, TheReaderDiesWithItsCaller) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t caller = ::fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    ::close(fds[0]);
    const auto waitForGood = [&]() -> std::string {
      const pid_t me = ::getpid();
      if (::write(fds[1], &me, sizeof me) != sizeof me) return {};
      for (;;) ::pause();
    };
    try {
      runIsolated("job", waitForGood, 600, 10);
    } catch (...) {
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  pid_t reader = 0;
  const bool told = ::read(fds[0], &reader, sizeof reader) == sizeof reader;
  ::close(fds[0]);
  ::kill(caller, SIGKILL);
  int status = 0;
  ::waitpid(caller, &status, 0);
  ASSERT_TRUE(told);
  ASSERT_NE(reader, caller);
  // A bounded wait: the kernel ends the reader when its caller is gone.
  for (int i = 0; i < 1000 && !hasEnded(reader); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool ended = hasEnded(reader);
  if (!ended) ::kill(reader, SIGKILL);
  EXPECT_TRUE(ended) << "reader " << reader << " outlived its caller";
}

}  // namespace

}  // namespace quorel
