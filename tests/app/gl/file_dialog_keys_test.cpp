// The file dialog without the mouse: typing goes to the path line, Enter
// confirms, Esc cancels and Tab completes the name.

#include <GL/freeglut.h>

#include <string>
#include <vector>

#include "app/dialog/file_actions.h"
#include "app/status/status_texts.h"
#include "app/window/glut_callbacks.h"
#include "file_dialog_fixture.h"

namespace quorel {

namespace {

constexpr unsigned char kTab = 9, kReturn = 13, kEscape = 27;

class FileDialogKeysTest : public FileDialogTest {
 protected:
  // Each key as GLUT delivers it, a frame after each as a user's typing gets.
  void type(const std::string& text) {
    for (const char c : text) {
      key(static_cast<unsigned char>(c));
      frame();
    }
  }
};

TEST_F(FileDialogKeysTest, TypingGoesToThePathLineWithoutAClickAndEnterWritesThePageOfTheEntrysPaper) {
  const struct {
    const char* entry;
    const char* mediaBox;
  } cases[] = {{"make page, Letter (PDF, SVG, PNG)", "/MediaBox [ 0 0 612 792 ]"},
               {"make page, A4 (PDF, SVG, PNG)", "/MediaBox [ 0 0 595.275591 841.889764 ]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const TempDir dir;
    openIn(dir.path());
    const FileDialog& dialog = openFromMenu(c.entry);
    EXPECT_EQ(dialog.path, dir.path().string());
    type("page");
    EXPECT_EQ(dialog.path, "page");  // the shown folder's path replaced by the name
    key(kReturn);
    EXPECT_FALSE(window->openDialog());
    drainQueue();
    const std::string pdf = readWholeFile(dir.file("page.pdf"));
    EXPECT_TRUE(pdf.starts_with("%PDF"));
    EXPECT_NE(pdf.find(c.mediaBox), std::string::npos);
    EXPECT_EQ(window->status().line(), savedText("page.pdf", static_cast<int64_t>(pdf.size())));
    window.reset();
  }
}

TEST_F(FileDialogKeysTest, EscCancelsWithoutWritingAnything) {
  const TempDir dir;
  openIn(dir.path());
  openFromMenu("make checkbord file");
  type("page");
  key(kEscape);
  EXPECT_FALSE(window->openDialog());
  drainQueue();
  EXPECT_EQ(dir.entryCount(), 0u);
  // Esc before anything was typed too.
  openFromMenu("make checkbord file");
  key(kEscape);
  EXPECT_FALSE(window->openDialog());
  EXPECT_EQ(dir.entryCount(), 0u);
}

TEST_F(FileDialogKeysTest, TabCompletesTheNameAndTypingGoesOnAfterIt) {
  const TempDir dir;
  fs::create_directory(dir.path() / "scans");
  for (const char* f : {"scan-one.ns", "scan-two.ns"}) writeWholeFile(dir.file(f), "x");
  openIn(dir.path());
  const FileDialog& dialog = openFromMenu("make checkbord file");
  const struct {
    std::string typed, completed;
  } cases[] = {{"scan-o", "scan-one.ns"}, {"sca", "scan"}, {"scans", "scans/"}, {"x", "x"}};
  for (const auto& c : cases) {
    // Ctrl+A and the typing replace what the line held.
    window->dispatchEvent(keyboardNode(1, 0, 0, GLUT_ACTIVE_CTRL));
    frame();
    type(c.typed);
    key(kTab);
    frame();
    EXPECT_EQ(dialog.path, c.completed) << c.typed;
    type("z");  // at the end, nothing selected
    EXPECT_EQ(dialog.path, c.completed + "z") << c.typed;
  }
  // Tab straight after the dialog opened completes the shown folder's path.
  key(kEscape);
  openFromMenu("make checkbord file");
  key(kTab);
  frame();
  EXPECT_EQ(window->openDialog()->path, dir.path().string() + "/");
}

TEST_F(FileDialogKeysTest, EnterOnAFolderOpensItAndTheNameTypedNextGoesInIt) {
  const TempDir dir;
  fs::create_directory(dir.path() / "sub");
  openIn(dir.path());
  const FileDialog& dialog = openFromMenu("make checkbord file");
  type("sub");
  key(kReturn);
  frame();
  ASSERT_TRUE(window->openDialog());
  EXPECT_EQ(fs::current_path(), dir.path() / "sub");
  EXPECT_EQ(dialog.path, (dir.path() / "sub").string() + "/");
  type("page");
  key(kReturn);
  EXPECT_FALSE(window->openDialog());
  drainQueue();
  EXPECT_TRUE(fs::exists(dir.path() / "sub" / "page.doc"));
}

}  // namespace

}  // namespace quorel
