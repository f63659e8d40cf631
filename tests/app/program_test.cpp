/*
 * Runs quorelMain with the application's run passed in as a lambda. The tests check what main does
 * around that run: the handle registry and the root settings are ready when it starts, and a
 * thrown C string or std::exception is written after "\n catch \n" to the stream given as output,
 * with kExitFailure returned.
 */
#include "app/program.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "app/app_settings.h"
#include "quorel/handles.h"
#include "quorel/settings.h"

namespace quorel {

namespace {

// The app settings and debug level are reset first, so each run starts alike. The -c path does not
// exist, yet the first test expects the run to go ahead and return kExitOk; what goes to the error
// stream is dropped.
int runWith(const ApplicationRun& run, std::ostringstream& out) {
  appSettings() = AppSettings{};
  setDebugLevel(0);
  std::ostringstream err;
  const char* argv[] = {"quorel", "-c", "/nonexistent/config.txt"};
  return quorelMain(3, argv, out, err, run);
}

TEST(Program, TheApplicationRunsWithTheRegistryAndAStartUpFailureExitsWithOne) {
  std::ostringstream out;
  bool ran = false;
  EXPECT_EQ(runWith(
                [&](std::ostream&) {
                  ran = true;
                  Handle::free(Handle::alloc());  // the registry is published
                  EXPECT_TRUE(getRoot().has("menu"));
                },
                out),
            kExitOk);
  EXPECT_TRUE(ran);

  // A window that cannot open: the message, and status 1 rather than 0.
  std::ostringstream failed;
  // The message is expected in `failed`, the stream passed as output, not in the error stream.
  EXPECT_EQ(runWith([](std::ostream&) { throw "GlutWindow: cannot open the display"; }, failed), kExitFailure);
  EXPECT_EQ(failed.str(), "\n catch \nGlutWindow: cannot open the display");
  std::ostringstream thrownError;
  EXPECT_EQ(runWith([](std::ostream&) { throw std::runtime_error("out of memory"); }, thrownError), kExitFailure);
  EXPECT_EQ(thrownError.str(), "\n catch \nout of memory");
}

}  // namespace

}  // namespace quorel
