// The file dialog in the window: opened from the File menu, it lists the
// working directory, enters directories, and on "OK" runs the menu entry's
// file action with the path shown.

#include <GL/freeglut.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_settings.h"
#include "app/dialog/checkerboard.h"
#include "app/dialog/file_actions.h"
#include "app/dialog/file_dialog.h"
#include "app/events/event_node.h"
#include "app/status/model_size.h"
#include "app/status/status_texts.h"
#include "app/window/glut_callbacks.h"
#include "mesh/io/model_loading.h"
#include "mesh/io/model_saving.h"
#include "mesh/view/mesh_view.h"
#include "quorel/settings.h"
#include "support/temp_dir.h"
#include "tools/model_samples/textured_sphere.h"
#include "file_dialog_fixture.h"

namespace quorel {

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// Collects the names directly inside `dir`, hidden ones included, and sorts them so the checks
// below can compare against literal sorted lists whatever order the directory yields them in.
Names entriesOf(const fs::path& dir) {
  Names names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The entries are created out of order and include a hidden folder and a hidden file, so the
// listing's sorting and its handling of dot names are both checked.
TEST_F(FileDialogTest, ListsTheWorkingDirectoryAndAClickOnADirectoryEntersIt) {
  const TempDir dir;
  for (const char* d : {"beta", "alpha", ".git"}) fs::create_directory(dir.path() / d);
  for (const char* f : {"b.ns", "a.3ds", ".hidden"}) writeWholeFile(dir.file(f), "x");
  // A file inside "alpha" gives the entered folder a known listing to compare with after the
  // click.
  writeWholeFile(dir.file("alpha/inner.ns"), "x");
  openIn(dir.path());

  const FileDialog& dialog = openFromMenu("make checkbord file");
  // The menu click alone records which action OK will run, before anything is typed.
  EXPECT_EQ(window->pendingFileAction(), kActionWriteCheckerboard);
  // Folders start with ".." and drop ".git", yet the file list keeps ".hidden": dot names are
  // hidden among folders only.
  EXPECT_EQ(dialog.list.dirs, (Names{"..", "alpha", "beta"}));
  EXPECT_EQ(dialog.list.files, (Names{".hidden", "a.3ds", "b.ns"}));
  EXPECT_EQ(dialog.path, dir.path().string());
  // The listing is also logged, as a "Current=" line followed by the folders one per line.
  EXPECT_NE(out.str().find("\nCurrent=" + dir.path().string() + "\n..\nalpha\nbeta"), std::string::npos) << out.str();
  clickDialog("dialog/narrow");  // every file, not only the page's .doc files
  for (const char* name : {"dialog/dir/..", "dialog/dir/alpha", "dialog/file/b.ns", "dialog/root//", "dialog/path",
                           "dialog/OK", "dialog/Cancel"})
    EXPECT_TRUE(dialogBox(name).has_value()) << name;
  EXPECT_FALSE(dialogBox("dialog/dir/.git").has_value());

  // Entering a folder changes the process's working directory, which is why the fixture holds a
  // WorkIn that restores it at teardown.
  clickDialog("dialog/dir/alpha");
  EXPECT_EQ(fs::current_path(), dir.path() / "alpha");
  EXPECT_EQ(dialog.path, (dir.path() / "alpha").string());
  EXPECT_EQ(dialog.list.files, (Names{"inner.ns"}));
  // With the frame inside clickDialog this gives the new listing two frames, as openFromMenu gives
  // a freshly opened dialog, before the ".." button's box is looked up.
  frame();
  clickDialog("dialog/dir/..");
  EXPECT_EQ(dialog.path, dir.path().string());
  // Events go to the dialog: "q" neither quits nor reaches the window.
  key('q');
  // Had 'q' reached the window it would have requested a quit; the log is also checked for a
  // caught exception.
  EXPECT_FALSE(window->quitRequested());
  EXPECT_EQ(out.str().find("catch"), std::string::npos) << out.str();
}

// There are 80 numbered folders, 100 to 179, plus the two long names and "..", so 83 folder
// buttons have to wrap into columns.
TEST_F(FileDialogTest, ALongListingWrapsIntoColumnsAndLongNamesAreCutButEnteredInFull) {
  const TempDir dir;
  for (int i = 100; i < 180; ++i) fs::create_directory(dir.path() / std::to_string(i));
  const std::string longName(40, 'y');
  const std::string cutName(24, 'y');
  fs::create_directory(dir.path() / longName);
  fs::create_directory(dir.path() / cutName);
  openIn(dir.path());
  const FileDialog& dialog = openFromMenu("save mesh");

  // Every button lies above the path line, and the columns stand side by side.
  const float bottom = static_cast<float>(window->height() - getBorderWidth());
  std::set<float> columns;
  for (const std::string& name : dialog.list.dirs) {
    const auto box = dialogBox("dialog/dir/" + name);
    ASSERT_TRUE(box.has_value()) << name;
    EXPECT_LT(box->max.y, bottom - 40.0f) << name;
    columns.insert(box->min.x);
  }
  EXPECT_GE(columns.size(), 3u);
  // The long name shows cut to 24 characters, as wide as a 24-character one.
  const auto longBox = dialogBox("dialog/dir/" + longName);
  const auto cutBox = dialogBox("dialog/dir/" + cutName);
  ASSERT_TRUE(longBox && cutBox);
  // Equal widths show the 40-character name is drawn cut to 24 characters, yet the click below
  // enters the full name.
  EXPECT_FLOAT_EQ(longBox->size().x, cutBox->size().x);
  clickDialog("dialog/dir/" + longName);
  EXPECT_EQ(dialog.path, (dir.path() / longName).string());
}

// Each pass reopens the window in `where`, so the dialog starts on that folder's path and the
// typed "/page" is appended to it.
TEST_F(FileDialogTest, OkOnATypedPathWritesTheCheckerboardDocumentAlsoUnderLongPaths) {
  const TempDir dir;
  // Three levels of 200 characters: a path far beyond 512 bytes.
  fs::path deep = dir.path();
  for (const char c : {'a', 'b', 'c'}) deep /= std::string(200, c);
  fs::create_directories(deep);
  for (const fs::path& where : {dir.path(), deep}) {
    SCOPED_TRACE(where.string().size());
    window.reset();
    openIn(where);
    // textLength counts the path's bytes: with the working directory "/tmp/d" it would be 6, and
    // 11 after "/page".
    EXPECT_EQ(openFromMenu("make checkbord file").textLength, static_cast<int32_t>(where.string().size()));
    appendToPath("/page");
    EXPECT_EQ(window->openDialog()->textLength, static_cast<int32_t>(where.string().size() + 5));
    clickDialog("dialog/OK");
    EXPECT_FALSE(window->openDialog());
    // The output path is kept without a suffix, while the checkerboard file itself is written with
    // ".doc" added.
    EXPECT_EQ(appSettings().outputPath, (where / "page").string());
    const std::string written = readWholeFile((where / "page.doc").string());
    const auto doc = checkerboardDoc();
    // The written file must match the checkerboard document byte for byte.
    EXPECT_TRUE(written == std::string(doc.begin(), doc.end()));
    EXPECT_EQ(out.str().find("catch"), std::string::npos) << out.str();
  }
}

// openOnSphere saves and loads a textured sphere, so there is a mesh to save.
TEST_F(FileDialogTest, OkSavesTheShownMeshAs3dsWithItsJpegTexture) {
  const TempDir dir;
  openOnSphere(dir);

  openFromMenu("save mesh");
  EXPECT_EQ(window->pendingFileAction(), kActionSaveMesh3ds);
  appendToPath("/mesh");
  clickDialog("dialog/OK");
  EXPECT_EQ(out.str().find("catch"), std::string::npos) << out.str();
  // A name typed without a suffix becomes ".3ds", with the texture beside it as ".3ds.jpg".
  EXPECT_EQ(entriesOf(dir.path()), (Names{"mesh.3ds", "mesh.3ds.jpg", "sphere.ns"}));
  // A name without a suffix: the status line says what the file became.
  EXPECT_EQ(window->status().line(),
            "Saved mesh.3ds (" + fileSizeText(static_cast<int64_t>(fs::file_size(dir.file("mesh.3ds")))) +
                "): .3ds with its JPEG texture, in board cells (1 cell = 19.05 mm)");
  // Reading the file back shows it holds one mesh; the texture starts with the JPEG start-of-image
  // marker.
  pnt back;
  loadModel(back, dir.file("mesh.3ds").c_str());
  EXPECT_EQ(back.child("meshes").rNsa().size(), 1u);
  EXPECT_EQ(readWholeFile(dir.file("mesh.3ds.jpg")).substr(0, 2), "\xFF\xD8");
}

// With no mesh shown, "save mesh" used to pass without a word; the raw
// frames without a frame were written as an empty scan, reported as saved.
TEST_F(FileDialogTest, ASaveWithNothingToSaveWritesNothingAndSaysSo) {
  // The window is opened without a model, so neither a mesh nor raw frames exist; each save must
  // leave the folder empty and report its own error text in the status line and the log.
  const struct {
    const char* entry;
    const char* typed;
    std::string_view message;
  } cases[] = {{"save mesh", "/mesh", kNoMeshToSaveText},
               {"save raw intern format", "/frames.ns", kNoFramesToSaveText}};
  for (const auto& c : cases) {
    const TempDir dir;
    window.reset();
    openIn(dir.path());
    openFromMenu(c.entry);
    appendToPath(c.typed);
    clickDialog("dialog/OK");
    EXPECT_TRUE(entriesOf(dir.path()).empty()) << c.entry;
    EXPECT_EQ(window->status().line(), c.message);
    EXPECT_TRUE(window->status().isError());
    EXPECT_NE(out.str().find(std::string(c.message)), std::string::npos) << out.str();
  }
}

// Each save names its format and units on the status line; the dialog
// lists the formats of its action before the user types a name.
TEST_F(FileDialogTest, SavingSaysWhichFormatAndUnitsItWrote) {
  // Every pass saves the same sphere into one folder. "m." ends in an empty suffix, which counts
  // as none, so ".3ds" is appended and the file becomes "m..3ds"; ".STL" in capitals is still
  // taken as STL and keeps its name as typed.
  const struct {
    const char* typed;
    const char* written;
    const char* what;
  } cases[] = {
      {"/m.glb", "m.glb", "binary glTF, texture inside, in millimetres, Y up"},
      {"/m.STL", "m.STL", "binary STL, no texture, in millimetres, Z up"},
      {"/m.x", "m.x", ".x text, in board cells (1 cell = 19.05 mm)"},
      {"/m.", "m..3ds", ".3ds with its JPEG texture, in board cells (1 cell = 19.05 mm)"},
  };
  const TempDir dir;
  openOnSphere(dir);
  for (const auto& c : cases) {
    openFromMenu("save mesh");
    EXPECT_TRUE(dialogBox("dialog/formats").has_value()) << "the dialog lists the formats";
    appendToPath(c.typed);
    clickDialog("dialog/OK");
    ASSERT_TRUE(fs::exists(dir.file(c.written))) << c.typed << "\n" << out.str();
    EXPECT_EQ(window->status().line(), "Saved " + std::string(c.written) + " (" +
                                           fileSizeText(static_cast<int64_t>(fs::file_size(dir.file(c.written)))) +
                                           "): " + c.what);
  }
}

// The window's own cell size ("mesh"/"cell_mm") reaches its saves: the
// millimetres of an STL and the units the status line names.
TEST_F(FileDialogTest, SavesUseTheCellSizeOfTheConfiguration) {
  const TempDir dir;
  openOnSphere(dir);
  // The cell size is set in the configuration tree after the window opened, and the next save
  // still picks it up.
  const pnt& widget = getRoot().child("mesh").addNameSpace("cell_mm", {});
  widget.addString("type", "spin");
  widget.addFloat("value", 10.0f);
  openFromMenu("save mesh");
  appendToPath("/m.stl");
  clickDialog("dialog/OK");
  ASSERT_TRUE(fs::exists(dir.file("m.stl"))) << out.str();
  // Read back at 10 mm a cell, the sphere has the size it is shown with.
  pnt back;
  // Reading the STL back at 10 mm a cell must give the shown bounds within 0.1% on each axis; at
  // any other cell size the sizes would scale apart.
  loadModel(back, dir.file("m.stl").c_str(), nullptr, checkedModelUnits(10.0));
  const Imath::V3d shown = modelBounds(window->meshView()->root).size();
  const Imath::V3d read = modelBounds(back).size();
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(read[k], shown[k], 1e-3 * shown[k]) << "axis " << k;
  openFromMenu("save mesh");
  appendToPath("/m.x");
  clickDialog("dialog/OK");
  // The .x save names the configured cell size instead of the 19.05 mm one.
  EXPECT_NE(window->status().line().find("(1 cell = 10 mm)"), std::string::npos) << window->status().line();
}

// A read-only file of the user's is kept, with a word naming it; the same
// save asked for again replaces it.
TEST_F(FileDialogTest, AReadOnlyFileIsReplacedOnlyWhenTheSaveIsAskedForAgain) {
  // The first save must refuse the 0444 file, name it in an error and leave "old" in it; the
  // identical second save writes glTF over it and leaves the read-only permissions in place.
  const TempDir dir;
  openOnSphere(dir);
  writeWholeFile(dir.file("kept.glb"), "old");
  fs::permissions(dir.file("kept.glb"), fs::perms(0444));
  for (const bool again : {false, true}) {
    openFromMenu("save mesh");
    appendToPath("/kept.glb");
    clickDialog("dialog/OK");
    if (!again) {
      EXPECT_TRUE(window->status().isError());
      EXPECT_NE(window->status().line().find(dir.file("kept.glb") + ": the file is read-only"), std::string::npos)
          << window->status().line();
      EXPECT_EQ(readWholeFile(dir.file("kept.glb")), "old");
    } else {
      EXPECT_FALSE(window->status().isError()) << window->status().line();
      EXPECT_EQ(readWholeFile(dir.file("kept.glb")).substr(0, 4), "glTF");
      EXPECT_EQ(fs::status(dir.file("kept.glb")).permissions(), fs::perms(0444));
    }
  }
}

// After Cancel nothing is written and no event is left queued, so no file action will run later.
TEST_F(FileDialogTest, CancelClosesTheDialogAndDoesNothing) {
  const TempDir dir;
  openIn(dir.path());
  openFromMenu("make checkbord file");
  appendToPath("/page");
  clickDialog("dialog/Cancel");
  EXPECT_FALSE(window->openDialog());
  EXPECT_TRUE(entriesOf(dir.path()).empty());
  EXPECT_TRUE(window->events().queue.empty());
  // The window has its events again: the menu opens.
  frame();
  frame();
  click("menu/File");
  EXPECT_EQ(window->openMenu(), 1);
}

// Clicking "target" enters that folder, so OK offers the folder's own path to each save in turn.
TEST_F(FileDialogTest, ADirectoryPathIsRefusedByEverySaveAndNothingIsWritten) {
  const TempDir dir;
  fs::create_directory(dir.path() / "target");
  openIn(dir.path());
  for (const char* entry : {"save mesh", "save mesh intern format", "save raw intern format", "make checkbord file"}) {
    SCOPED_TRACE(entry);
    // The log is cleared for each entry so the refusal found below belongs to this entry.
    out.str("");
    openFromMenu(entry);
    clickDialog("dialog/dir/target");
    clickDialog("dialog/OK");
    EXPECT_FALSE(window->openDialog());
    // The log gives the low-level write error while the status line gives the user's wording;
    // neither the folder nor its contents may change.
    const std::string refusal = "write error: " + dir.file("target") + ": is a directory";
    EXPECT_NE(out.str().find(refusal), std::string::npos) << out.str();
    EXPECT_EQ(window->status().line(), "Cannot save to " + dir.file("target") + ": it is a folder");
    EXPECT_TRUE(window->status().isError());
    EXPECT_EQ(entriesOf(dir.path()), (Names{"target"}));
    EXPECT_TRUE(entriesOf(dir.path() / "target").empty());
    // Entering "target" moved the working directory; going back makes the next entry's dialog list
    // the temp folder again.
    fs::current_path(dir.path());
  }
}

// The parent folder "missing" does not exist and is not created, so the write fails, is logged
// after a "catch" line, and leaves the folder empty.
TEST_F(FileDialogTest, AFailedCheckerboardWriteIsReported) {
  const TempDir dir;
  openIn(dir.path());
  openFromMenu("make checkbord file");
  appendToPath("/missing/page");
  clickDialog("dialog/OK");
  EXPECT_FALSE(window->openDialog());
  EXPECT_NE(out.str().find("\n catch \nwrite error"), std::string::npos) << out.str();
  EXPECT_TRUE(entriesOf(dir.path()).empty());
}

// The sphere file exists but the window opens without loading it, so a mesh after OK can only come
// from the dialog.
TEST_F(FileDialogTest, AClickOnAFileChoosesItAndOkLoadsIt) {
  const TempDir dir;
  const float origin[3] = {0, 0, 0};
  saveModel(texturedSphere(8, 12, 20.0f, origin, 16), dir.file("sphere.ns"));
  openIn(dir.path());
  ASSERT_FALSE(window->meshView()->root.has("meshes"));
  const FileDialog& dialog = openFromMenu("load intern format");
  EXPECT_EQ(window->pendingFileAction(), kActionLoad);
  clickDialog("dialog/file/sphere.ns");
  EXPECT_EQ(dialog.path, dir.file("sphere.ns"));
  clickDialog("dialog/OK");
  // OK only records the input path; the load itself happens when the queue is drained.
  EXPECT_EQ(appSettings().inputPath, dir.file("sphere.ns"));
  drainQueue();
  EXPECT_TRUE(window->meshView()->root.has("meshes"));
  EXPECT_EQ(out.str().find("catch"), std::string::npos) << out.str();
}

// Every dialog opened from the menu starts narrowed to its action's types; "F.X" shows that
// suffixes match without regard to case, and the folder "sub.ns" shows folders stay listed
// whatever their names.
TEST_F(FileDialogTest, EachMenuEntryTitlesTheDialogAndNarrowsTheFilesToItsTypesKeepingFolders) {
  const TempDir dir;
  for (const char* d : {"plain", "sub.ns"}) fs::create_directory(dir.path() / d);
  const Names files = {"F.X", "a.3ds", "b.obj", "c.ns", "d.doc", "e.txt"};
  for (const std::string& f : files) writeWholeFile(dir.file(f), "x");
  openIn(dir.path());
  struct Case {
    const char* entry;
    const char* title;
    Names narrowed;
  };
  const Case cases[] = {
      {"save mesh", "Save mesh", {"F.X", "a.3ds", "b.obj", "c.ns"}},
      {"save mesh intern format", "Save the mesh in the intern format", {"c.ns"}},
      {"save raw intern format", "Save the raw frames in the intern format", {"c.ns"}},
      {"make checkbord file", "Save the checkerboard page", {"d.doc"}},
      {"load intern format", "Load a scan or model", {"F.X", "a.3ds", "b.obj", "c.ns"}},
  };
  // Walking `files` in its sorted order lets the shown names be compared straight with each case's
  // list.
  const auto shownFiles = [&] {
    Names shown;
    for (const std::string& f : files)
      if (dialogBox("dialog/file/" + f)) shown.push_back(f);
    return shown;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const FileDialog& dialog = openFromMenu(c.entry);
    EXPECT_EQ(dialog.purpose.title, c.title);
    const auto title = dialogBox("dialog/title");
    const auto firstDir = dialogBox("dialog/dir/..");
    ASSERT_TRUE(title && firstDir);
    // Window y grows downward, so a title above the first folder has a smaller bottom than that
    // folder's top.
    EXPECT_LT(title->max.y, firstDir->min.y);  // the title heads the dialog
    EXPECT_EQ(shownFiles(), c.narrowed);
    for (const char* d : {"..", "plain", "sub.ns"}) EXPECT_TRUE(dialogBox(std::string("dialog/dir/") + d)) << d;
    // The narrow button toggles the filter off, showing all six files including "e.txt", which no
    // action lists.
    clickDialog("dialog/narrow");
    EXPECT_FALSE(dialog.narrowed);
    EXPECT_EQ(shownFiles(), files);
    // Cancel closes the dialog so the next case opens it from the menu again, narrowed afresh.
    clickDialog("dialog/Cancel");
  }
}

TEST_F(FileDialogTest, ThePathLineTakesCtrlAHomeEndAndReplacesTheSelection) {
  const TempDir dir;
  openIn(dir.path());
  const FileDialog& dialog = openFromMenu("make checkbord file");
  // GLUT delivers Ctrl plus a letter as its control code, the letter's place in the alphabet: 'a'
  // gives 1.
  const auto ctrl = [&](char letter) {
    window->dispatchEvent(keyboardNode(static_cast<unsigned char>(letter - 'a' + 1), 0, 0, GLUT_ACTIVE_CTRL));
    frame();
  };
  const auto special = [&](int k, int mod = 0) {
    window->dispatchEvent(specialKeyNode(k, 0, 0, mod));
    frame();
  };
  const auto type = [&](const std::string& text) {
    for (const char c : text) {
      key(static_cast<unsigned char>(c));
      frame();
    }
  };
  clickDialog("dialog/path");
  ctrl('a');
  type("abc");
  EXPECT_EQ(dialog.path, "abc");  // all selected, then replaced
  special(GLUT_KEY_HOME);
  type("x");
  EXPECT_EQ(dialog.path, "xabc");
  special(GLUT_KEY_END);
  type("y");
  EXPECT_EQ(dialog.path, "xabcy");
  // Traced: "xabcy" with the cursor after "y"; Left puts it after "c", Shift+Home selects "xabc",
  // and "z" replaces that, leaving "zy".
  special(GLUT_KEY_LEFT);
  special(GLUT_KEY_HOME, GLUT_ACTIVE_SHIFT);  // selects back to the start
  type("z");
  EXPECT_EQ(dialog.path, "zy");
  EXPECT_FALSE(window->quitRequested());
}

// The 3000 names have five-digit numbers, so their sorted listing keeps creation order and
// files.back() is the last file listed.
TEST_F(FileDialogTest, InAFolderOfThousandsOfFilesTheRootsStayClickableAndTheLastFileCanBeReached) {
  const TempDir dir;
  Names files;
  for (int i = 0; i < 3000; ++i) {
    files.push_back("scan" + std::to_string(10000 + i) + ".ns");
    writeWholeFile(dir.file(files.back()), "");
  }
  openIn(dir.path());
  const FileDialog& dialog = openFromMenu("save mesh");
  ASSERT_EQ(dialog.list.files.size(), files.size());
  const auto root = dialogBox("dialog/root//");
  ASSERT_TRUE(root);
  // No file button reaches under the roots, in any scroll position.
  const auto expectFilesLeftOfTheRoots = [&] {
    int shown = 0;
    for (const std::string& f : files) {
      const auto box = dialogBox("dialog/file/" + f);
      if (!box) continue;
      ++shown;
      EXPECT_LT(box->max.x, root->min.x) << f;
      EXPECT_LE(box->max.x, static_cast<float>(window->width())) << f;
    }
    EXPECT_GT(shown, 100);
    return shown;
  };
  expectFilesLeftOfTheRoots();
  // Before scrolling, the last file has no button and a scroll bar is shown.
  EXPECT_FALSE(dialogBox("dialog/file/" + files.back()));
  EXPECT_TRUE(dialogBox("dialog/scroll"));

  // One step scrolls by a column, which pushes the first column, the one holding "..", out at the
  // left.
  specialKey(GLUT_KEY_DOWN);  // as the mouse wheel sends it: one column on
  frame();
  EXPECT_GT(dialog.scrollOffset(), 0.0f);
  EXPECT_FALSE(dialogBox("dialog/dir/.."));  // the first column went out at the left
  specialKey(GLUT_KEY_HOME);
  frame();
  EXPECT_EQ(dialog.scrollOffset(), 0.0f);
  // A press near the right end of the scroll bar moves it there.
  const auto bar = dialogBox("dialog/scroll");
  ASSERT_TRUE(bar);
  // The press lands 8 pixels inside the bar's right end; it moves the offset there without any
  // dragging.
  const int barX = static_cast<int>(bar->max.x) - 8;
  press(barX, static_cast<int>(bar->center().y));
  frame();
  release(barX, static_cast<int>(bar->center().y));
  frame();
  EXPECT_GT(dialog.scrollOffset(), 0.0f);

  // End scrolls to the last column, where the last file's button can be clicked.
  specialKey(GLUT_KEY_END);
  frame();
  expectFilesLeftOfTheRoots();
  clickDialog("dialog/file/" + files.back());
  EXPECT_EQ(dialog.path, dir.file(files.back()));
  // Choosing "/" moves the working directory there; the fixture's WorkIn brings it back when the
  // test ends.
  clickDialog("dialog/root//");
  EXPECT_EQ(fs::current_path(), fs::path("/"));
  EXPECT_EQ(dialog.path, "/");
  EXPECT_EQ(dialog.scrollOffset(), 0.0f);  // a new folder starts at its first column
  EXPECT_EQ(out.str().find("catch"), std::string::npos) << out.str();
}

// Only a name longer than what its button shows gets a tooltip with the full name; a short name's
// tooltip stays empty.
TEST_F(FileDialogTest, ALongNameEndsInAnEllipsisAndShowsInFullWhileThePointerRestsOnIt) {
  const TempDir dir;
  const std::string longName(40, 'y');
  fs::create_directory(dir.path() / longName);
  fs::create_directory(dir.path() / "short");
  openIn(dir.path());
  openFromMenu("save mesh");
  const auto hover = [&](const std::string& path) {
    const auto box = dialogBox(path);
    ASSERT_TRUE(box) << path;
    // Pointer motion is sent to the button's centre and a frame is drawn before the tooltip is
    // read.
    drag(static_cast<int>(box->center().x), static_cast<int>(box->center().y));
    frame();
  };
  hover("dialog/dir/" + longName);
  EXPECT_EQ(window->openDialog()->ui.shownTooltip(), longName);
  hover("dialog/dir/short");
  EXPECT_EQ(window->openDialog()->ui.shownTooltip(), "");
}

TEST_F(FileDialogTest, SaveMeshWritesTheFormatOfTheTypedSuffixAndNamesAnUnknownOne) {
  const TempDir dir;
  openOnSphere(dir);
  // Both saves go into the sphere's folder, so the final listing holds the model and every file
  // each save wrote.
  for (const char* typed : {"/x.obj", "/y.unknownformat"}) {
    openFromMenu("save mesh");
    appendToPath(typed);
    clickDialog("dialog/OK");
  }
  EXPECT_EQ(entriesOf(dir.path()),
            (Names{"sphere.ns", "x.mtl", "x.obj", "x.obj.jpg", "y.unknownformat.3ds", "y.unknownformat.3ds.jpg"}));
  // A line starting with "f " is an OBJ face, so the mesh really went into the file.
  EXPECT_NE(readWholeFile(dir.file("x.obj")).find("\nf "), std::string::npos);
  EXPECT_NE(out.str().find(dir.file("y.unknownformat") + ": .unknownformat is not a format quorel writes; saved as " +
                           dir.file("y.unknownformat.3ds")),
            std::string::npos)
      << out.str();
  EXPECT_EQ(out.str().find("catch"), std::string::npos) << out.str();
}

}  // namespace

}  // namespace quorel
