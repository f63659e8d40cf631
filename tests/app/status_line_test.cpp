// The status line's model and its words: stages with their progress,
// failures in the user's words naming the file, and redraws only on change.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/status/status_model.h"
#include "app/status/status_texts.h"
#include "quorel/progress.h"
#include "support/temp_dir.h"

namespace quorel {

namespace {

// Each fraction is clamped to [0, 1], and the percent is cut rather than rounded: 0.4 gives 40,
// 0.999 gives 99, -3 gives 0 and 7 gives 100.
TEST(StatusModel, APhaseShowsItsCaptionAndThePercentDoneRoundedDown) {
  StatusModel status;
  status.phase("Building volume");
  // With no progress yet, the line is the caption alone, with no colon or percent.
  EXPECT_EQ(status.line(), "Building volume");
  struct Case {
    float fraction;
    const char* line;
  };
  // NaN is not taken as a fraction, so the line keeps the 100 % left by the case before it.
  for (const Case& c : {Case{0.4f, "Building volume: 40 %"}, Case{0.999f, "Building volume: 99 %"},
                        Case{1.0f, "Building volume: 100 %"}, Case{-3.0f, "Building volume: 0 %"},
                        Case{7.0f, "Building volume: 100 %"}, Case{NAN, "Building volume: 100 %"}}) {
    status.progress(c.fraction);
    EXPECT_EQ(status.line(), c.line) << c.fraction;
  }
  // The next phase starts without a fraction.
  status.phase("Making mesh...");
  EXPECT_EQ(status.line(), "Making mesh...");
  // The new phase drops the old fraction, so fraction() is empty instead of carrying 100 % over.
  EXPECT_FALSE(status.fraction().has_value());
}

TEST(StatusModel, AFailureIsMarkedUntilTheNextText) {
  StatusModel status;
  // showError marks the line as a failure. Any later show clears the mark and replaces the words.
  status.showError("Cannot read scan.ns: No such file or directory");
  EXPECT_TRUE(status.isError());
  status.show("Mesh: 12 triangles");
  EXPECT_FALSE(status.isError());
  EXPECT_EQ(status.line(), "Mesh: 12 triangles");
}

// A failure that every frame repeats must not ask for frames without end.
TEST(StatusModel, ChangedIsToldOnlyWhenTheLineChanges) {
  StatusModel status;
  int changes = 0;
  // changed fires only when the words or the error mark differ from what is shown, so a failure
  // repeated every frame asks for one redraw.
  status.changed = [&changes] { ++changes; };
  status.showError("bad");
  status.showError("bad");
  EXPECT_EQ(changes, 1);
  status.show("bad");  // the same words, no longer a failure
  EXPECT_EQ(changes, 2);
  // A repeated fraction notifies once, and NaN changes nothing, so it does not notify.
  status.progress(0.5f);
  status.progress(0.5f);
  EXPECT_EQ(changes, 3);
  status.progress(NAN);
  EXPECT_EQ(changes, 3);
}

// What the operations announce reaches a model through a ProgressScope, as
// the window installs one.
TEST(StatusModel, FollowsTheAnnouncedProgress) {
  StatusModel status;
  {
    // For as long as the scope lives, it routes progressTitle to phase and progressValue to
    // progress.
    const ProgressScope listening({[&status](std::string_view caption) { status.phase(caption); },
                                   [&status](float fraction) { status.progress(fraction); }});
    progressTitle("Reduce Mesh");
    progressValue(0.25f);
    EXPECT_EQ(status.line(), "Reduce Mesh: 25 %");
  }
  // Once the scope is gone, announcements no longer reach the model, and the model keeps its last
  // line.
  progressTitle("after the scope");
  EXPECT_EQ(status.line(), "Reduce Mesh: 25 %");
}

TEST(StatusTexts, NumbersAndSizesAsUsersReadThem) {
  struct Grouped {
    int64_t n;
    const char* text;
  };
  // Commas split every three digits from the right, and a minus sign stays in front of the first
  // group.
  for (const Grouped& g : {Grouped{0, "0"}, Grouped{999, "999"}, Grouped{1000, "1,000"}, Grouped{6755, "6,755"},
                           Grouped{1234567, "1,234,567"}, Grouped{-45000, "-45,000"}})
    EXPECT_EQ(groupedThousands(g.n), g.text);
  struct Size {
    int64_t bytes;
    const char* text;
  };
  // Below 1024 the count is exact bytes. Below 1048576 it is kilobytes, rounded to nearest and
  // grouped, so 1048575 bytes reads 1,024 KB. From there on it is megabytes with one decimal, so
  // 2516582 bytes is 2.4 MB.
  for (const Size& s : {Size{0, "0 bytes"}, Size{1023, "1023 bytes"}, Size{1024, "1 KB"}, Size{513024, "501 KB"},
                        Size{1048575, "1,024 KB"}, Size{1048576, "1.0 MB"}, Size{2516582, "2.4 MB"}})
    EXPECT_EQ(fileSizeText(s.bytes), s.text) << s.bytes;
}

TEST(StatusTexts, EachStageOfAScan) {
  // Only the last part of the path is shown. The fields are frames read, frames posed and the
  // estimated total, and a total of 0 drops the "of" part.
  EXPECT_EQ(readingText("/home/u/scan.ns", {120, 98, 256}), "Reading scan.ns: frame 120 of 256 (98 posed)");
  EXPECT_EQ(readingText("scan.ns", {3, 0, 0}), "Reading scan.ns: frame 3 (0 posed)");
  // An estimate that fell short never shows fewer frames than were read.
  EXPECT_EQ(readingText("scan.ns", {40, 40, 38}), "Reading scan.ns: frame 40 of 40 (40 posed)");
  // The first two fields are the frames read and the frames where the board was found. One frame
  // takes the singular.
  EXPECT_EQ(cameraText({14, 12, 0}), "Camera: 14 frames, board found in 12");
  EXPECT_EQ(cameraText({1, 0, 0}), "Camera: 1 frame, board found in 0");
  // The total is grouped like other counts and takes the singular when it is 1.
  EXPECT_EQ(noFrameUsedText({1159, 0, 0}), "No frame of the scan could be used: the board was found in 0 of 1,159 frames");
  EXPECT_EQ(noFrameUsedText({1, 0, 0}), "No frame of the scan could be used: the board was found in 0 of 1 frame");
  EXPECT_EQ(meshText(6755), "Mesh: 6,755 triangles");
  EXPECT_EQ(loadedText("models/sphere.3ds", 1), "Loaded sphere.3ds: 1 triangle");
  // Each loss follows "lost:", separated by semicolons, inside one pair of parentheses.
  EXPECT_EQ(loadedText("m/nan.obj", 2, {"1 triangle dropped: a corner's coordinates are not finite"}),
            "Loaded nan.obj: 2 triangles (lost: 1 triangle dropped: a corner's coordinates are not finite)");
  EXPECT_EQ(loadedText("t.obj", 1, {"texture \"a.jpg\" not read: is a directory", "m.mtl: larger than 256 MiB, not read"}),
            "Loaded t.obj: 1 triangle (lost: texture \"a.jpg\" not read: is a directory; m.mtl: larger than 256 MiB, "
            "not read)");
  // The size comes from fileSizeText, so 513024 bytes reads 501 KB.
  EXPECT_EQ(savedText("/tmp/out/sphere.3ds", 513024), "Saved sphere.3ds (501 KB)");
  EXPECT_EQ(noCameraText("/dev/video0", "cannot open cap file"), "No camera: cannot open /dev/video0 (cannot open cap file)");
}

TEST(StatusTexts, FailuresInTheUsersWordsNamingTheFile) {
  struct Case {
    std::string message;
    std::string words;
  };
  TempDir dir;
  // Only old.3ds exists on disk, so userMessage has to look at the target to decide whether to
  // mention a kept older file.
  writeWholeFile(dir.file("old.3ds"), "old");
  for (const Case& c : {
           // The read error and write error prefixes become Cannot read and Cannot save sentences.
           // A folder target becomes "Cannot save to" with "it is a folder", and the "No images
           // Error" prefix becomes the no-frame sentence.
           Case{"read error: /nonexistent/scan.ns: No such file or directory",
                "Cannot read /nonexistent/scan.ns: No such file or directory"},
           Case{"write error: /home/u/target: is a directory", "Cannot save to /home/u/target: it is a folder"},
           // The older file is mentioned only when there is one.
           Case{"write error: " + dir.file("old.3ds") + ": Permission denied",
                "Cannot save " + dir.file("old.3ds") + ": Permission denied (an older file there is kept)"},
           Case{"write error: " + dir.file("new.3ds") + ": Permission denied",
                "Cannot save " + dir.file("new.3ds") + ": Permission denied"},
           Case{"write error: " + dir.file("nan.stl") + ": [vert] value nan at element 0 is not finite",
                "Cannot save " + dir.file("nan.stl") + ": [vert] value nan at element 0 is not finite"},
           Case{"No images Error: scan.ns: it holds no frames", "No frame of the scan could be used: scan.ns: it holds no frames"},
           Case{"sphere.3ds: .3ds: chunk cut short", "sphere.3ds: .3ds: chunk cut short"},
           Case{"read error", "read error"},  // no file to name: as it is
       })
    EXPECT_EQ(userMessage(c.message), c.words);
}

TEST(StatusTexts, TrianglesOfEveryMesh) {
  pnt root = pnt::make(tNameSpace);
  EXPECT_EQ(triangleCount(root), 0);
  cNameSpaceArray meshes;
  for (const int32_t triangles : {5, 7}) {
    pnt mesh = pnt::make(tNameSpace);
    mesh.addArray("verti", cArray(tInt, 3, triangles, 1));
    meshes.push_back(mesh);
  }
  pnt untriangulated = pnt::make(tNameSpace);
  untriangulated.addString("verti", "not an array");
  meshes.push_back(untriangulated);
  root.addNsa("meshes", meshes);
  // 5 + 7 = 12. The mesh whose verti is a string adds nothing, and a root without meshes counted
  // 0.
  EXPECT_EQ(triangleCount(root), 12);
}

}  // namespace

}  // namespace quorel
