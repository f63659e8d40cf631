// Tab in the file dialog: what the typed name completes to.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/dialog/name_completion.h"
#include "support/temp_dir.h"

namespace quorel {

namespace {

namespace fs = std::filesystem;

TEST(NameCompletion, CompletesTheLastNameFromItsFolder) {
  const TempDir dir;
  for (const char* d : {"scans", "sub", ".git"}) fs::create_directory(dir.path() / d);
  for (const char* f : {"scan-one.ns", "scan-two.ns", "page.pdf", ".hidden", "sub/inner.ns", "caf\u00e9.ns",
                        "caf\u00e8.ns"})
    writeWholeFile(dir.file(f), "x");
  const std::string cwd = dir.path().string();
  const struct {
    std::string typed, completed;
    bool foldersOnly = false;
  } cases[] = {
      {"pa", "page.pdf"},                            // one entry: all of it
      {"scans", "scans/"},                           // a folder: its slash after it
      {"su", "sub/"},
      {"sub/in", "sub/inner.ns"},                    // in the folder typed
      {"scan-", "scan-"},                            // two: what they share, nothing more here
      {"sca", "scan"},                               // scan-one, scan-two and scans share "scan"
      {"ca", "caf"},                                 // never half a character
      {"x", "x"},                                    // none
      {"", ""},                                      // everything: nothing shared
      {".h", ".hidden"},                             // hidden names only when typed so
      {".g", ".git/"},
      {"nofolder/a", "nofolder/a"},                  // a folder that is not there
      {cwd + "/pa", cwd + "/page.pdf"},              // an absolute path
      {"sc", "scan", false},
      {"sc", "scans/", true},                        // folders only
      {"s", "s", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(completedPath(c.typed, cwd, c.foldersOnly), c.completed) << c.typed << (c.foldersOnly ? " (folders)" : "");
}

}  // namespace

}  // namespace quorel
