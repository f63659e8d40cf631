/*
 * Tests the file dialog's parts: the suffix rules for save paths, what each file action writes or
 * refuses, the directory listing and its roots, and the embedded checkerboard document. Several
 * tests change process-wide state: the application settings, the working directory and environment
 * variables. They put it back afterwards, either by resetting the settings or through
 * KeepEnvironment. Files go into temporary folders whose entry counts show that nothing extra was
 * written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/dialog/checkerboard.h"
#include "app/dialog/dir_list.h"
#include "app/dialog/file_actions.h"
#include "app/status/status_texts.h"
#include "mesh/io/model_format.h"
#include "support/temp_dir.h"
#include "support/thrown.h"
#include "tools/model_samples/textured_sphere.h"

namespace quorel {

namespace {

using Names = std::vector<std::string>;

// Restores the working directory and one environment variable when it goes.
class KeepEnvironment {
 public:
  // Saves the variable's value if it is set. An unset variable stays an empty optional, so the
  // destructor unsets it instead of setting it to an empty string.
  explicit KeepEnvironment(const char* variable) : variable_(variable), cwd_(std::filesystem::current_path()) {
    if (const char* value = std::getenv(variable)) value_ = value;
  }
  ~KeepEnvironment() {
    std::filesystem::current_path(cwd_);
    if (value_) {
      ::setenv(variable_, value_->c_str(), 1);
    } else {
      ::unsetenv(variable_);
    }
  }

 private:
  // Points at the caller's string, so the name must outlive this object; the tests pass literals.
  const char* variable_;
  std::filesystem::path cwd_;
  std::optional<std::string> value_;
};

// The mesh path adds ".3ds" unless ".3ds" or ".3DS" appears anywhere in the name; mixed case does
// not count. The checkerboard path adds ".doc" unless a lowercase ".doc" appears anywhere, even in
// a folder name.
TEST(FileActions, SuffixRules) {
  struct Case {
    const char* output;
    const char* mesh;
    const char* checkerboard;
  };
  const Case cases[] = {
      {"scan", "scan.3ds", "scan.doc"},
      {"scan.3ds", "scan.3ds", "scan.3ds.doc"},
      {"scan.3DS", "scan.3DS", "scan.3DS.doc"},
      {"scan.3Ds", "scan.3Ds.3ds", "scan.3Ds.doc"},  // mixed case is not the suffix
      {"a.3ds.old", "a.3ds.old", "a.3ds.old.doc"},   // contained anywhere counts
      {"page.doc", "page.doc.3ds", "page.doc"},
      {"page.DOC", "page.DOC.3ds", "page.DOC.doc"},
      {"/tmp/dir.doc/page", "/tmp/dir.doc/page.3ds", "/tmp/dir.doc/page"},
  };
  for (const Case& c : cases) {
    appSettings().outputPath = c.output;
    EXPECT_EQ(mesh3dsSavePath(appSettings().outputPath), c.mesh) << c.output;
    EXPECT_EQ(checkerboardSavePath(appSettings().outputPath), c.checkerboard) << c.output;
  }
  // findInOutputPath gives where the text sits in the output path (1 in "x.ns") or npos;
  // outputPathPlus appends to the whole path.
  appSettings().outputPath = "x.ns";
  EXPECT_EQ(findInOutputPath(".ns"), 1u);
  EXPECT_EQ(findInOutputPath(".3ds"), std::string::npos);
  EXPECT_EQ(outputPathPlus(".obj"), "x.ns.obj");
  appSettings() = AppSettings{};
}

// The actions use the path they are given, whatever the output path holds.
TEST(FileActions, ActOnTheGivenPathAndItsTargetsOnly) {
  // The output path names a file that must stay unwritten, since every action here gets its own
  // path.
  const TempDir dir;
  appSettings().outputPath = dir.file("elsewhere");
  std::vector<std::string> loaded;
  FileActionTargets targets;
  targets.load = [&](const std::string& path) { loaded.push_back(path); };

  performFileAction(kActionWriteCheckerboard, dir.file("page"), targets);
  EXPECT_EQ(readWholeFile(dir.file("page.doc")).size(), checkerboardDoc().size());
  performFileAction(kActionLoad, dir.file("scan.ns"), targets);
  EXPECT_EQ(loaded, (Names{dir.file("scan.ns")}));
  // Without a mesh or a frame store the saves have nothing to write; the
  // raw frames' save says so rather than write an empty scan.
  for (const int32_t action : {kActionSaveMesh3ds, kActionSaveResult, 0, 6})
    EXPECT_EQ(thrown([&] { performFileAction(action, dir.file("out"), targets); }), "<nothing thrown>") << action;
  EXPECT_EQ(thrown([&] { performFileAction(kActionSaveRaw, dir.file("out"), targets); }),
            std::string(kNoFramesToSaveText));
  EXPECT_EQ(dir.entryCount(), 1u);  // page.doc alone; nothing at the output path
  appSettings() = AppSettings{};
}

// The page goes to the format of the typed suffix, a PDF without one.
TEST(FileActions, ThePageIsWrittenInTheFormatOfTheTypedSuffix) {
  const TempDir dir;
  const struct {
    const char* typed;
    const char* written;
    const char* begins;
  } cases[] = {{"page", "page.pdf", "%PDF"},
               {"page.svg", "page.svg", "<?xml"},
               {"page.PNG", "page.PNG", "\x89PNG"},
               {"page.doc", "page.doc.pdf", "%PDF"}};
  for (const auto& c : cases) {
    // No targets are needed, because writing the page uses no model, loader or store. The suffix
    // test ignores case ("page.PNG" stays PNG), and ".doc" is no page format, so ".pdf" is
    // appended.
    performFileAction(kActionWritePageA4, dir.file(c.typed), {});
    EXPECT_TRUE(readWholeFile(dir.file(c.written)).starts_with(c.begins)) << c.typed;
  }
  EXPECT_EQ(dir.entryCount(), std::size(cases));
}

// "save mesh" writes the format the typed suffix names; names without a
// suffix the saver writes keep the .3ds rule, and an unknown suffix is named.
TEST(FileActions, SaveMeshWritesTheFormatOfTheTypedSuffix) {
  const float origin[3] = {0, 0, 0};
  const pnt model = texturedSphere(4, 6, 10.0f, origin, 8);
  FileActionTargets targets;
  targets.model = &model;
  struct Case {
    const char* typed;
    Names written;       // every file the save leaves in the folder, the model first
    const char* format;  // of the file at the first name: modelFormatOf, or "obj"
    bool noted;          // the user is told the suffix was not written
  };
  // OBJ writes a material file and a texture beside the model; PLY and 3DS write a texture. The
  // saver's suffixes ignore case, as with "x.STL" and "x.3Ds". "a.3ds.old" follows the .3ds rule,
  // and an unknown suffix gets ".3ds" appended and a note.
  const Case cases[] = {
      {"x.obj", {"x.obj", "x.mtl", "x.obj.jpg"}, "obj", false},
      {"x.glb", {"x.glb"}, ".glb", false},
      {"x.STL", {"x.STL"}, ".stl", false},
      {"x.ply", {"x.ply", "x.ply.jpg"}, ".ply", false},
      {"x.x", {"x.x"}, ".x", false},
      {"x.ns", {"x.ns"}, "intern tree", false},
      {"x.3ds", {"x.3ds", "x.3ds.jpg"}, ".3ds", false},
      {"x", {"x.3ds", "x.3ds.jpg"}, ".3ds", false},
      {"x.3Ds", {"x.3Ds", "x.3Ds.jpg"}, ".3ds", false},
      {"a.3ds.old", {"a.3ds.old", "a.3ds.old.jpg"}, ".3ds", false},
      {"x.unknownformat", {"x.unknownformat.3ds", "x.unknownformat.3ds.jpg"}, ".3ds", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const TempDir dir;
    const std::string typed = dir.file(c.typed);
    // meshSavePath must name the same file the save then writes.
    EXPECT_EQ(meshSavePath(typed), dir.file(c.written[0]));
    EXPECT_EQ(thrown([&] { performFileAction(kActionSaveMesh3ds, typed, targets); }), "<nothing thrown>");
    Names entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    Names expected = c.written;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
    const std::string saved = dir.file(c.written[0]);
    // For OBJ the check is a face line in the text instead of modelFormatOf.
    if (std::string(c.format) == "obj") {
      EXPECT_NE(readWholeFile(saved).find("\nf "), std::string::npos);
    } else {
      const char* format = modelFormatOf(saved);
      EXPECT_EQ(std::string(format ? format : "none"), c.format);
    }
    // The note is empty unless the typed suffix was not written; then it names the path that was
    // actually saved.
    const std::string note = meshSaveNote(typed);
    EXPECT_EQ(!note.empty(), c.noted) << note;
    if (c.noted) {
      EXPECT_NE(note.find("saved as " + saved), std::string::npos) << note;
    }
  }
}

// Each action checks its target first. The message is the verb ("write" or "read"), " error: ",
// the path and "is a directory". The loader callback is never reached, and no sibling with an
// added suffix appears.
TEST(FileActions, ADirectoryIsRefusedByEveryActionBeforeItActs) {
  const TempDir dir;
  const std::string folder = dir.file("folder");
  std::filesystem::create_directory(folder);
  bool loaded = false;
  FileActionTargets targets;
  targets.load = [&](const std::string&) { loaded = true; };
  const pnt model = pnt::make(tNameSpace);
  targets.model = &model;
  struct Case {
    int32_t action;
    const char* verb;
  };
  const Case cases[] = {{kActionSaveMesh3ds, "write"},       {kActionSaveResult, "write"}, {kActionSaveRaw, "write"},
                        {kActionWriteCheckerboard, "write"}, {kActionLoad, "read"}};
  for (const Case& c : cases) {
    EXPECT_EQ(thrown([&] { performFileAction(c.action, folder, targets); }),
              std::string(c.verb) + " error: " + folder + ": is a directory")
        << c.action;
  }
  EXPECT_FALSE(loaded);
  EXPECT_EQ(dir.entryCount(), 1u);  // no "folder.3ds" or "folder.doc" beside it
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// Directories and files are listed separately, with ".." first. Dot-directories such as ".git" are
// dropped, while dot-files such as ".hidden" stay. A symlink to a directory counts as a directory.
// Sorting is by byte, so "B.x" comes before "a.3ds".
TEST(DirList, ListsSortedDirectoriesAndFilesWithParentAndWithoutDotDirectories) {
  const KeepEnvironment keep("USERPROFILE");
  const TempDir dir;
  for (const char* d : {"zeta", "Alpha", "beta", ".git"}) std::filesystem::create_directory(dir.path() / d);
  for (const char* f : {"b.ns", "a.3ds", "B.x", ".hidden"}) writeWholeFile(dir.file(f), "x");
  std::filesystem::create_directory_symlink(dir.path() / "beta", dir.path() / "link");
  const auto before = std::filesystem::current_path();

  DirList list;
  list.list(dir.path().string());
  EXPECT_EQ(list.dirs, (Names{"..", "Alpha", "beta", "link", "zeta"}));
  EXPECT_EQ(list.files, (Names{".hidden", "B.x", "a.3ds", "b.ns"}));
  EXPECT_EQ(list.cwd, before.string());
  EXPECT_EQ(std::filesystem::current_path(), before);  // listing does not move
  EXPECT_EQ(list.roots.back(), "/");
}

// enter moves the process's working directory and lists again. cwd is compared with the canonical
// path, with links resolved, so a temporary folder reached through a link still matches.
TEST(DirList, EnteringMovesTheWorkingDirectoryAndParentGoesBack) {
  const KeepEnvironment keep("USERPROFILE");
  const TempDir dir;
  std::filesystem::create_directory(dir.path() / "inner");
  const auto real = std::filesystem::canonical(dir.path());
  DirList list;
  list.enter(dir.file("inner"));
  EXPECT_EQ(list.cwd, (real / "inner").string());
  EXPECT_EQ(list.dirs, (Names{".."}));
  list.enter("..");
  EXPECT_EQ(list.cwd, real.string());
  EXPECT_EQ(list.dirs, (Names{"..", "inner"}));

  // A missing target throws "Dir error: " with the path and the system's message, and the listing
  // stays where it was.
  const std::string missing = dir.file("missing");
  EXPECT_EQ(thrown([&] { list.enter(missing); }), "Dir error: " + missing + ": No such file or directory");
  EXPECT_EQ(list.cwd, real.string());  // a failed enter keeps the listing
}

// USERPROFILE is used before HOME; with neither set, only the file system root is left.
TEST(DirList, RootsArePrefixedByTheProfileDirectoryAndEndWithTheFileSystemRoot) {
  const KeepEnvironment keepProfile("USERPROFILE");
  const KeepEnvironment keepHome("HOME");
  ::setenv("USERPROFILE", "/profile", 1);
  ::setenv("HOME", "/home/user", 1);
  EXPECT_EQ(dialogRoots(), (Names{"/profile", "/"}));
  ::unsetenv("USERPROFILE");
  EXPECT_EQ(dialogRoots(), (Names{"/home/user", "/"}));
  ::unsetenv("HOME");
  EXPECT_EQ(dialogRoots(), (Names{"/"}));
}

// The embedded bytes must equal the resource file. A few structural checks follow: the header
// signature, the sector size, a size that is a multiple of 512, and the stream name.
TEST(Checkerboard, TheEmbeddedDocumentIsTheResourceFileAndAWordDocument) {
  const auto bytes = checkerboardDoc();
  const std::string resource = readWholeFile(QUOREL_TEST_DATA "/../../app/resources/checkerboard.doc");
  ASSERT_EQ(bytes.size(), resource.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), resource.begin(),
                         [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
  // A compound file (OLE2): signature, 512-byte sectors, whole sectors.
  const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  ASSERT_GT(bytes.size(), 4096u);
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes.begin()));
  EXPECT_EQ(bytes[30], 9);  // sector shift: 512 bytes
  EXPECT_EQ(bytes.size() % 512, 0u);
  // Its directory names the Word stream (UTF-16).
  const std::u16string stream = u"WordDocument";
  // Turns the UTF-16 name into raw bytes, two per code unit in the machine's byte order, so it can
  // be searched for in the file text.
  const std::string name(reinterpret_cast<const char*>(stream.data()), stream.size() * 2);
  EXPECT_NE(resource.find(name), std::string::npos);
}

// A directory given as the target is refused and stays a directory. A target in a missing folder
// fails with a write error. The count of two, page.doc and folder.doc, shows no temporary file was
// left.
TEST(Checkerboard, WritesTheDocumentAndRefusesADirectoryKeepingWhatWasThere) {
  const TempDir dir;
  const std::string page = dir.file("page.doc");
  writeCheckerboard(page);
  EXPECT_EQ(readWholeFile(page).size(), checkerboardDoc().size());

  std::filesystem::create_directory(dir.path() / "folder.doc");
  const std::string folder = dir.file("folder.doc");
  EXPECT_EQ(thrown([&] { writeCheckerboard(folder); }), "write error: " + folder + ": is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  const std::string unwritable = dir.file("missing/page.doc");
  EXPECT_NE(thrown([&] { writeCheckerboard(unwritable); }).find("write error"), std::string::npos);
  EXPECT_EQ(dir.entryCount(), 2u);  // no temporary file left behind
}

}  // namespace

}  // namespace quorel
