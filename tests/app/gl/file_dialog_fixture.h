#pragma once
// The window with its file dialog for the GL tests: opened from the File
// menu in a folder of the test's, clicked and typed into as a user does.

#include <GL/freeglut.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app_settings.h"
#include "app/dialog/file_dialog.h"
#include "mesh/io/model_saving.h"
#include "mesh/view/mesh_view.h"
#include "support/temp_dir.h"
#include "tools/model_samples/textured_sphere.h"
#include "window_fixture.h"

namespace quorel {

namespace fs = std::filesystem;

class FileDialogTest : public WindowTest {
 protected:
  // Opens the window in `dir` (the working directory until the test ends).
  void openIn(const fs::path& dir) {
    workIn_.reset();  // back where the test started before the next one
    workIn_ = std::make_unique<WorkIn>(dir);
    open(builtinTree());
    drainQueue();
  }

  // Clicks "File" and then `entry`; the entry's button event opens the
  // dialog on the next idle call. Two frames place its columns.
  const FileDialog& openFromMenu(const std::string& entry) {
    click("menu/File");
    frame();
    click("menu/File/" + entry);
    drainQueue();
    EXPECT_TRUE(window->openDialog()) << entry;
    if (!window->openDialog()) throw "no dialog";
    frame();
    frame();
    return *window->openDialog();
  }

  std::optional<Imath::Box2f> dialogBox(const std::string& path) const {
    return window->openDialog() ? window->openDialog()->ui.widgetBox(path) : std::nullopt;
  }

  void clickDialog(const std::string& path) {
    const auto box = dialogBox(path);
    ASSERT_TRUE(box.has_value()) << "no dialog widget " << path;
    const Imath::V2f centre = box->center();
    press(static_cast<int>(centre.x), static_cast<int>(centre.y));
    release(static_cast<int>(centre.x), static_cast<int>(centre.y));
    frame();
  }

  // Clicks into the path line, goes to its end and types `text`, one pass
  // per key as a user's typing gets.
  void appendToPath(const std::string& text) {
    clickDialog("dialog/path");
    specialKey(GLUT_KEY_END);
    frame();
    for (const char c : text) {
      key(static_cast<unsigned char>(c));
      frame();
    }
  }

  // Opens the window in `dir` showing a textured sphere loaded from there.
  void openOnSphere(const TempDir& dir) {
    const float origin[3] = {0, 0, 0};
    saveModel(texturedSphere(8, 12, 20.0f, origin, 16), dir.file("sphere.ns"));
    appSettings().inputPath = dir.file("sphere.ns");
    openIn(dir.path());
    frame();
    ASSERT_TRUE(window->meshView()->root.has("meshes"));
  }

  void TearDown() override {
    WindowTest::TearDown();
    workIn_.reset();
  }

 private:
  std::unique_ptr<WorkIn> workIn_;
};

}  // namespace quorel
