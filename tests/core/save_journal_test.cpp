#include "quorel/save_journal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "quorel/atomic_file_set.h"
#include "support/temp_dir.h"
#include "support/thrown.h"

namespace quorel {

namespace {

const char* const kSet[] = {"m.obj", "m.mtl", "m.obj.jpg"};

void writeSet(const TempDir& dir, const std::string& version) {
  for (const char* name : kSet) writeWholeFile(dir.file(name), version + " " + name);
}

// "old", "new", or "mixed" when the files are of different saves.
std::string setVersion(const TempDir& dir) {
  std::string version;
  for (const char* name : kSet) {
    const std::string content = readWholeFile(dir.file(name));
    const std::string of = content.substr(0, content.find(' '));
    if (content != of + " " + name) return "damaged";
    if (!version.empty() && of != version) return "mixed";
    version = of;
  }
  return version;
}

std::size_t killAtStep = 0;
void killHere(std::size_t renamesDone) {
  if (renamesDone == killAtStep) ::raise(SIGKILL);
}

// Runs a save of the new set in a child process that is killed after
// `step` renames (0: with the journal in place, before any).
void saveKilledAfter(const TempDir& dir, std::size_t step) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    killAtStep = step;
    setCommitObserver = killHere;
    AtomicFileSet set;
    for (const char* name : kSet) {
      const std::string bytes = std::string("new ") + name;
      AtomicFile& file = name == kSet[0] ? set.add(dir.file(name)) : set.addBesideFirst(name);
      file.write(bytes.data(), bytes.size());
    }
    set.commit();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed at step " << step;
}

std::size_t filesNamed(const TempDir& dir, std::string_view suffix) {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    n += entry.path().filename().string().ends_with(suffix) ? 1 : 0;
  return n;
}

// A save killed at any step of its renames: the next reader of a file of
// the set, or the next save into the folder, finds the new set whole.
TEST(SaveJournal, ASetKilledBetweenItsRenamesIsCompletedBeforeItIsRead) {
  const struct {
    std::size_t step;
    const char* seenByAPlainReader;  // what the files hold before anyone completes them
  } cases[] = {{0, "old"}, {1, "mixed"}, {2, "mixed"}, {3, "new"}};
  for (const auto& c : cases) {
    for (const bool thenSave : {false, true}) {
      SCOPED_TRACE(testing::Message() << "killed after " << c.step << " renames, then " << (thenSave ? "a save" : "a read"));
      TempDir dir;
      writeSet(dir, "old");
      saveKilledAfter(dir, c.step);
      EXPECT_EQ(setVersion(dir), c.seenByAPlainReader);
      EXPECT_EQ(filesNamed(dir, ".set"), 1u) << "the journal stays until the set is whole";
      if (thenSave) {
        AtomicFile other(dir.file("other.ns"));
        other.commit();
      } else {
        EXPECT_EQ(thrown([&] { settleBeforeReading(dir.file("m.obj")); }), "<nothing thrown>");
      }
      EXPECT_EQ(setVersion(dir), "new");
      EXPECT_EQ(filesNamed(dir, ".set"), 0u);
      EXPECT_EQ(filesNamed(dir, ".tmp"), 0u);
    }
  }
}

// A rename that fails half-way (a folder put where a companion was) keeps
// the journal: the file is refused to readers until the set can be
// completed, and the next save completes it.
TEST(SaveJournal, AFailedRenameKeepsTheSetUnfinishedUntilItCanBeCompleted) {
  TempDir dir;
  writeSet(dir, "old");
  AtomicFileSet set;
  for (const char* name : kSet) {
    const std::string bytes = std::string("new ") + name;
    AtomicFile& file = name == kSet[0] ? set.add(dir.file(name)) : set.addBesideFirst(name);
    file.write(bytes.data(), bytes.size());
  }
  std::filesystem::remove(dir.file("m.mtl"));
  std::filesystem::create_directories(dir.file("m.mtl/in-the-way"));
  EXPECT_NE(thrown([&] { set.commit(); }).find("write error: " + dir.file("m.mtl")), std::string::npos);
  EXPECT_EQ(thrown([&] { settleBeforeReading(dir.file("m.obj")); }).find(dir.file("m.obj") + ": a save of it is not complete"),
            0u);
  std::filesystem::remove_all(dir.file("m.mtl"));
  AtomicFile other(dir.file("other.ns"));
  other.commit();
  EXPECT_EQ(setVersion(dir), "new");
  EXPECT_EQ(filesNamed(dir, ".set"), 0u);
}

void age(const std::string& path, std::chrono::hours hours) {
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - hours);
}

// What a save finds beside it: temporary files of killed saves older than
// a day go; younger ones, others' files, and what a live journal needs stay.
TEST(SaveJournal, StaleTemporariesOfKilledSavesGoAtTheNextSave) {
  using std::chrono::hours;
  const struct {
    const char* name;
    std::string content;
    hours old;
    bool removed;
  } cases[] = {
      {".quorel-4242-3.tmp", "half a model", hours(49), true},
      {".quorel-4242-4.tmp", "a save still writing", hours(1), false},
      {".quorel-x.tmp", "not a name saves use", hours(49), false},
      {"a.quorel-1-1.tmp", "not a name saves use", hours(49), false},
      {"keep.obj", "the user's", hours(49), false},
      // Process 1 runs: its fresh journal belongs to a save in progress,
      // and the old temporary it names is kept for it.
      {".quorel-1-0.set", std::string("quorel file set 1\n.quorel-1-9.tmp") + '\0' + "m.obj" + '\0', hours(0), false},
      {".quorel-1-9.tmp", "a set's file", hours(49), false},
      {".quorel-7-7.set", "no journal", hours(49), false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    writeWholeFile(dir.file(c.name), c.content);
    age(dir.file(c.name), c.old);
  }
  AtomicFile save(dir.file("out.ns"));
  save.commit();
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(dir.file(c.name)), !c.removed) << c.name;
  EXPECT_FALSE(std::filesystem::exists(dir.file("m.obj")));
}

}  // namespace

}  // namespace quorel
