/*
 * Checks that the 3ds, OBJ and X writers produce files a separate reader accepts. A closed
 * tetrahedron is written in each format, and the assimp command-line tool's info report must show
 * 4 vertices and 4 faces for every file. The test is skipped when that tool is absent. The 3ds
 * save runs inside CapturedDiag so its diagnostics stay out of the test output.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "mesh/io/export_3ds.h"
#include "mesh/io/text_writers.h"
#include "mesh_fixtures.h"

namespace quorel {

namespace {

constexpr const char* kAssimp = "/usr/bin/assimp";

// "Vertices:" and "Faces:" as `assimp info` reports them; -1 when absent.
std::pair<int, int> assimpCounts(const TempDir& dir, const std::string& file) {
  const std::string out = dir.file("assimp.txt");
  const int raw = std::system((std::string(kAssimp) + " info " + file + " >" + out + " 2>&1").c_str());
  // A nonzero exit or an end by signal means assimp could not read the file; the -1 pair then
  // fails both expectations.
  if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return {-1, -1};
  const std::string text = readWholeFile(out);
  std::smatch v, f;
  const bool found = std::regex_search(text, v, std::regex("Vertices: +([0-9]+)")) &&
                     std::regex_search(text, f, std::regex("Faces: +([0-9]+)"));
  return found ? std::pair{std::stoi(v[1]), std::stoi(f[1])} : std::pair{-1, -1};
}

TEST(IndependentReader, AssimpOpensEveryWrittenFormat) {
  if (!std::filesystem::exists(kAssimp)) GTEST_SKIP() << "assimp-utils is not installed";
  TempDir dir;
  // A closed tetrahedron: 4 shared vertices, 4 faces.
  const pnt root = makeRoot({makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3})});
  {
    CapturedDiag quiet;
    saveAs3ds(root, dir.file("t.3ds"));
  }
  writeObj(root, dir.file("t.obj"));
  writeX(root, dir.file("t.x"));
  for (const char* name : {"t.3ds", "t.obj", "t.x"}) {
    const auto [vertices, faces] = assimpCounts(dir, dir.file(name));
    EXPECT_EQ(faces, 4) << name << "\n" << readWholeFile(dir.file("assimp.txt"));
    EXPECT_EQ(vertices, 4) << name;
  }
}

}  // namespace

}  // namespace quorel
