#include "quorel/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"
#include "support/thrown.h"

namespace quorel {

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

// A name near the 255-byte limit is legal: the temporary beside it must not
// pass the limit.
TEST(AtomicFile, ATargetOfTwoHundredFiftyBytesIsSaved) {
  TempDir dir;
  const std::string target = dir.file(std::string(250, 'n'));
  {
    AtomicFile out(target);
    EXPECT_LT(std::filesystem::path(out.temporaryPath()).filename().string().size(), 40u);
    out.write("bytes", 5);
    out.commit();
  }
  EXPECT_EQ(readWholeFile(target), "bytes");
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST(AtomicFile, UncreatableTemporaryRaisesNamingFileAndReason) {
  TempDir dir;
  EXPECT_EQ(thrown([&] { AtomicFile out(dir.file("missing/dir/scan.ns")); }),
            "write error: " + dir.file("missing/dir/scan.ns") + ": No such file or directory");
}

TEST(AtomicFile, FailedRenameRaisesAndKeepsTarget) {
  TempDir dir;
  const std::string target = dir.file("scan.ns");
  writeWholeFile(target, "old content");
  AtomicFile out(target);
  out.write("x", 1);
  // A directory put in the file's place while the save runs.
  std::filesystem::remove(target);
  std::filesystem::create_directories(target + "/inside");
  EXPECT_EQ(thrown([&] { out.commit(); }), "write error: " + target + ": Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST(AtomicFile, WriteAfterCommitRaises) {
  TempDir dir;
  AtomicFile out(dir.file("t"));
  out.commit();
  const std::string closed = "write error: " + dir.file("t") + ": Bad file descriptor";
  EXPECT_EQ(thrown([&] { out.write("x", 1); }), closed);
  EXPECT_EQ(thrown([&] { out.commit(); }), closed);
  EXPECT_EQ(readWholeFile(dir.file("t")), "");
}

// A save through a symbolic link (absolute, relative, a chain of them, or
// one naming a file still to be made) writes the file the link names,
// beside it, and the link stays a link.
TEST(AtomicFile, SaveThroughALinkUpdatesTheFileItNames) {
  const struct {
    const char* what;
    const char* link;     // created in the temporary folder
    const char* pointee;  // what the link holds; "@" stands for the folder
    const char* real;     // the file that must receive the bytes
    bool realExists;
  } cases[] = {
      {"absolute link", "scan.ns", "@/data/real.ns", "data/real.ns", true},
      {"relative link", "scan.ns", "data/real.ns", "data/real.ns", true},
      {"link to a link", "scan.ns", "hop.ns", "data/real.ns", true},
      {"dangling link", "scan.ns", "data/new.ns", "data/new.ns", false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("data"));
    if (c.realExists) writeWholeFile(dir.file(c.real), "old content");
    std::string pointee = c.pointee;
    if (pointee.starts_with('@')) pointee = dir.path().string() + pointee.substr(1);
    std::filesystem::create_symlink(pointee, dir.file(c.link));
    if (std::string(c.pointee) == "hop.ns") std::filesystem::create_symlink("data/real.ns", dir.file("hop.ns"));
    {
      AtomicFile out(dir.file(c.link));
      EXPECT_EQ(out.destination(), dir.file(c.real)) << c.what;
      EXPECT_EQ(std::filesystem::path(out.temporaryPath()).parent_path(), dir.path() / "data") << c.what;
      out.write("new", 3);
      out.commit();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(c.link))) << c.what;
    EXPECT_EQ(readWholeFile(dir.file(c.real)), "new") << c.what;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "data"), {}), 1) << c.what;
  }
}

// A directory, a FIFO or a device (also behind a link) is never turned into
// a regular file: the save is refused before anything is made.
TEST(AtomicFile, RefusesATargetThatIsNoRegularFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir.file("null-link"));
  std::filesystem::create_symlink("loop-b", dir.file("loop-a"));
  std::filesystem::create_symlink("loop-a", dir.file("loop-b"));
  const std::size_t entries = dir.entryCount();
  const struct {
    std::string target, message;
  } cases[] = {
      {dir.file("folder"), ": not a regular file, not replaced"},
      {dir.file("fifo"), ": not a regular file, not replaced"},
      {"/dev/null", ": not a regular file, not replaced"},
      {dir.file("null-link"), ": not a regular file, not replaced"},
      {dir.file("loop-a"), ": too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(thrown([&] { AtomicFile out(c.target); }), "write error: " + c.target + c.message) << c.target;
  }
  struct stat info {};
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo")));
  EXPECT_EQ(dir.entryCount(), entries);
}

// A long job checks its output first: the refusals of a real save, and
// nothing made or changed where the save could start.
TEST(CheckSaveTarget, RefusesWhatASaveWouldAndLeavesNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  std::filesystem::create_directory(dir.file("read-only"));
  std::filesystem::permissions(dir.file("read-only"), std::filesystem::perms(0555));
  writeWholeFile(dir.file("old.ns"), "old content");
  writeWholeFile(dir.file("locked.ns"), "kept content");
  std::filesystem::permissions(dir.file("locked.ns"), std::filesystem::perms(0444));
  std::filesystem::create_symlink("locked.ns", dir.file("link-to-locked.ns"));
  const struct {
    std::string target, message;  // "" when the save can start
  } cases[] = {
      {dir.file("new.ns"), ""},
      {dir.file("old.ns"), ""},
      {dir.file("missing/out.ns"), ": No such file or directory"},
      {dir.file("old.ns/out.ns"), ": Not a directory"},
      {dir.file("folder"), ": not a regular file, not replaced"},
      {"/dev/null", ": not a regular file, not replaced"},
      // The kernel's own folders take no files, even from root.
      {"/sys/quorel-out.ns", ": Permission denied"},
      // Root writes into any folder: the permission bits say no to others.
      {dir.file("read-only/out.ns"), ::geteuid() == 0 ? "" : ": Permission denied"},
      // A file without write permission is kept, also through a link.
      {dir.file("locked.ns"), ": the file is read-only, not replaced"},
      {dir.file("link-to-locked.ns"), ": the file is read-only, not replaced"},
  };
  for (const auto& c : cases) {
    const std::string expected = c.message.empty() ? "<nothing thrown>" : "write error: " + c.target + c.message;
    EXPECT_EQ(thrown([&] { checkSaveTarget(c.target); }), expected) << c.target;
  }
  EXPECT_EQ(readWholeFile(dir.file("old.ns")), "old content");
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.ns")));
  EXPECT_EQ(dir.entryCount(), 5u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("read-only")));
}

// A read-only file is replaced only when the user asked and owns it; the
// replacement keeps it read-only.
TEST(AtomicFile, ReplacesAReadOnlyFileOnlyWhenAskedAndItIsTheUsers) {
  const struct {
    bool asked;
    bool othersFile;  // owned by another user (only root can make one)
    const char* message;
  } cases[] = {
      {false, false, ": the file is read-only, not replaced"},
      {true, false, ""},
      {true, true, ": the file is read-only and another user's, not replaced"},
  };
  for (const auto& c : cases) {
    if (c.othersFile && ::geteuid() != 0) continue;
    TempDir dir;
    const std::string target = dir.file("locked.obj");
    writeWholeFile(target, "old");
    std::filesystem::permissions(target, std::filesystem::perms(0444));
    if (c.othersFile) {
      ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    const std::string error = thrown([&] {
      std::optional<ReadOnlyReplacement> asked;
      if (c.asked) asked.emplace();
      AtomicFile out(target);
      out.write("new", 3);
      out.commit();
    });
    const bool replaced = *c.message == '\0';
    EXPECT_EQ(error, replaced ? "<nothing thrown>" : "write error: " + target + c.message);
    EXPECT_EQ(readWholeFile(target), replaced ? "new" : "old");
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0444));
    EXPECT_EQ(dir.entryCount(), 1u);
  }
}

TEST(AtomicFile, KeepsThePermissionBitsOfTheFileItReplaces) {
  TempDir dir;
  for (const std::filesystem::perms mode :
       {std::filesystem::perms(0600), std::filesystem::perms(0640), std::filesystem::perms(0755)}) {
    const std::string target = dir.file("scan.ns");
    writeWholeFile(target, "old");
    std::filesystem::permissions(target, mode);
    AtomicFile out(target);
    out.write("new", 3);
    out.commit();
    EXPECT_EQ(std::filesystem::status(target).permissions(), mode);
    EXPECT_EQ(readWholeFile(target), "new");
  }
}

// SIGINT, SIGTERM or SIGHUP during a save: the temporary file goes, the
// previous file stays, and the process still ends by the signal.
TEST(AtomicFileDeathTest, ASignalRemovesTheTemporaryFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    const std::string target = dir.file("scan.ns");
    writeWholeFile(target, "old content");
    EXPECT_EXIT(
        {
          removeTemporaryFilesOnSignal();
          AtomicFile out(target);
          out.write("half", 4);
          std::raise(signal);
        },
        testing::KilledBySignal(signal), "");
    EXPECT_EQ(readWholeFile(target), "old content");
    EXPECT_EQ(dir.entryCount(), 1u) << "signal " << signal;
  }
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
  EXPECT_EQ(message, "write error: " + target + ": File too large");
  EXPECT_EQ(readWholeFile(target), "old content");
  EXPECT_EQ(dir.entryCount(), 1u);
}

}  // namespace

}  // namespace quorel
