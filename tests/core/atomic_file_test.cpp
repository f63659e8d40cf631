#include "quorel/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/thrown.h"

namespace {

TEST(AtomicFile, CommitReplacesTargetAndLeavesNoTemporary) {
  TempDir dir;
  const std::string target = dir.file("scan.ns");
  writeWholeFile(target, "old content");
  {
    AtomicFile out(target);
    out.write("new ", 4);
    out.write("bytes", 5);
    EXPECT_EQ(readWholeFile(target), "old content") << "the target changes only on commit";
    out.commit();
  }
  EXPECT_EQ(readWholeFile(target), "new bytes");
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST(AtomicFile, UncommittedSaveKeepsOldFileAndRemovesTemporary) {
  TempDir dir;
  const std::string target = dir.file("scan.ns");
  writeWholeFile(target, "old content");
  std::string temporary;
  {
    AtomicFile out(target);
    temporary = out.temporaryPath();
    out.write("half a save", 11);
    EXPECT_TRUE(std::filesystem::exists(temporary));
  }
  EXPECT_FALSE(std::filesystem::exists(temporary));
  EXPECT_EQ(readWholeFile(target), "old content");
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST(AtomicFile, UncreatableTemporaryRaises) {
  TempDir dir;
  EXPECT_EQ(thrown([&] { AtomicFile out(dir.file("missing/dir/scan.ns")); }), "write error");
}

TEST(AtomicFile, FailedRenameRaisesAndKeepsTarget) {
  TempDir dir;
  const std::string target = dir.file("a_directory");
  std::filesystem::create_directory(target);
  AtomicFile out(target);
  out.write("x", 1);
  EXPECT_EQ(thrown([&] { out.commit(); }), "write error");
  EXPECT_TRUE(std::filesystem::is_directory(target));
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST(AtomicFile, WriteAfterCommitRaises) {
  TempDir dir;
  AtomicFile out(dir.file("t"));
  out.commit();
  EXPECT_EQ(thrown([&] { out.write("x", 1); }), "write error");
  EXPECT_EQ(thrown([&] { out.commit(); }), "write error");
  EXPECT_EQ(readWholeFile(dir.file("t")), "");
}

// A full disk, simulated by a file size limit: the failing write (or the
// flush that carries it) raises and the old file survives.
TEST(AtomicFile, FullDiskRaisesAndKeepsOldFile) {
  TempDir dir;
  const std::string target = dir.file("scan.ns");
  writeWholeFile(target, "old content");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string big(100000, 'z');
  const std::string message = thrown([&] {
    AtomicFile out(target);
    out.write(big.data(), big.size());
    out.commit();
  });
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(message, "write error");
  EXPECT_EQ(readWholeFile(target), "old content");
  EXPECT_EQ(dir.entryCount(), 1u);
}

}  // namespace
