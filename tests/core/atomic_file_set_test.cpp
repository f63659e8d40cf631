/*
 * Tests AtomicFileSet and the deferred commit of AtomicFile. add names a target, and
 * addBesideFirst places a companion in the folder of the first target's real file. Each file is
 * written to a temporary, and commit replaces all of the targets. A set destroyed before commit
 * removes its temporaries and leaves every old file. AtomicFile::complete finishes the writing
 * without touching the target, so the rename can come later.
 */
#include "quorel/atomic_file_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/thrown.h"

namespace quorel {

namespace {

// Nothing is replaced until the whole set commits; a save abandoned half-way
// (a later file failed) keeps every old file and leaves no temporary.
TEST(AtomicFileSet, EveryFileIsReplacedOnCommitAndNoneWithout) {
  // Both outcomes run in a fresh folder. An entry count of 2 afterwards shows that neither path
  // leaves a temporary behind.
  for (const bool commit : {true, false}) {
    TempDir dir;
    writeWholeFile(dir.file("m.obj"), "old model");
    writeWholeFile(dir.file("m.mtl"), "old material");
    {
      AtomicFileSet set;
      set.add(dir.file("m.obj")).write("new model", 9);
      set.addBesideFirst("m.mtl").write("new material", 12);
      // Before commit, the target still reads the old bytes.
      EXPECT_EQ(readWholeFile(dir.file("m.obj")), "old model");
      if (commit) set.commit();
    }
    EXPECT_EQ(readWholeFile(dir.file("m.obj")), commit ? "new model" : "old model");
    EXPECT_EQ(readWholeFile(dir.file("m.mtl")), commit ? "new material" : "old material");
    EXPECT_EQ(dir.entryCount(), 2u);
  }
}

// A companion whose target cannot be saved (a FIFO) stops the set before
// anything is renamed.
TEST(AtomicFileSet, ACompanionThatCannotBeSavedStopsTheSet) {
  TempDir dir;
  writeWholeFile(dir.file("m.obj"), "old model");
  // A FIFO sits at the companion's name. The set refuses it with "not a regular file", and m.obj
  // keeps its old content.
  ASSERT_EQ(::mkfifo(dir.file("m.mtl").c_str(), 0600), 0);
  const std::string error = thrown([&] {
    AtomicFileSet set;
    set.add(dir.file("m.obj")).write("new model", 9);
    set.addBesideFirst("m.mtl");
    set.commit();
  });
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_EQ(readWholeFile(dir.file("m.obj")), "old model");
  EXPECT_EQ(dir.entryCount(), 2u);
}

TEST(AtomicFileSet, CompanionsLandBesideTheFileALinkNames) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  std::filesystem::create_directory(dir.file("links"));
  writeWholeFile(dir.file("real/m.obj"), "old");
  // The link in links/ names real/m.obj, so the companion is made in real/, the real file gets the
  // bytes, and the link stays a link.
  std::filesystem::create_symlink("../real/m.obj", dir.file("links/m.obj"));
  AtomicFileSet set;
  set.add(dir.file("links/m.obj")).write("model", 5);
  set.addBesideFirst("m.mtl").write("material", 8);
  set.commit();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("links/m.obj")));
  EXPECT_EQ(readWholeFile(dir.file("real/m.obj")), "model");
  EXPECT_EQ(readWholeFile(dir.file("real/m.mtl")), "material");
  EXPECT_FALSE(std::filesystem::exists(dir.file("links/m.mtl")));
}

TEST(AtomicFile, ACompletedFileIsNotYetTheTargetAndCommitsLater) {
  TempDir dir;
  writeWholeFile(dir.file("a"), "old");
  AtomicFile out(dir.file("a"));
  out.write("new", 3);
  // complete keeps the temporary on disk but refuses further writes, and the old target stays in
  // place until commit renames it.
  out.complete();
  EXPECT_EQ(readWholeFile(dir.file("a")), "old");
  EXPECT_TRUE(std::filesystem::exists(out.temporaryPath()));
  EXPECT_FALSE(thrown([&] { out.write("x", 1); }).empty()) << "a completed file takes no more bytes";
  out.commit();
  EXPECT_EQ(readWholeFile(dir.file("a")), "new");
  // After commit the temporary is gone, so the folder holds one entry.
  EXPECT_EQ(dir.entryCount(), 1u);
}

}  // namespace

}  // namespace quorel
