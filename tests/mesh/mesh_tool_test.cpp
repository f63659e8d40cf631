#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "mesh_fixtures.h"

namespace quorel {

namespace {

struct ToolRun {
  int status;
  std::string out, err;
};

// Runs quorel-tool mesh with args (paths from a TempDir: no quoting needed).
ToolRun runMeshTool(const TempDir& dir, const std::string& args) {
  const std::string out = dir.file("stdout.txt"), err = dir.file("stderr.txt");
  const std::string command = QUOREL_BINARY_DIR "/tools/quorel-tool mesh " + args + " >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readWholeFile(out), readWholeFile(err)};
}

// The lines of `text` that start with `prefix`.
int linesStartingWith(const std::string& text, std::string_view prefix) {
  std::istringstream in(text);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.starts_with(prefix) ? 1 : 0;
  return n;
}

// A unit cube of quads whose corners are duplicated per face: 24 vertices.
const char* kCubeX =
    "xof 0302txt 0064\nFrame box {\nMesh cube {\n24;\n"
    "0;0;0;,0;1;0;,1;1;0;,1;0;0;, 0;0;1;,1;0;1;,1;1;1;,0;1;1;, 0;0;0;,1;0;0;,1;0;1;,0;0;1;,"
    "1;0;0;,1;1;0;,1;1;1;,1;0;1;, 1;1;0;,0;1;0;,0;1;1;,1;1;1;, 0;1;0;,0;0;0;,0;0;1;,0;1;1;;\n"
    "6; 4;0,1,2,3;, 4;4,5,6,7;, 4;8,9,10,11;, 4;12,13,14,15;, 4;16,17,18,19;, 4;20,21,22,23;;\n}\n}\n";

TEST(MeshTool, ConvertsAndWelds) {
  TempDir dir;
  writeWholeFile(dir.file("cube.x"), kCubeX);
  const ToolRun run = runMeshTool(dir, dir.file("cube.x") + " " + dir.file("cube.obj") + " --weld");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("loaded: 1 meshes, 24 vertices, 12 triangles\n"), std::string::npos);
  EXPECT_NE(run.out.find("welded: 1 meshes, 8 vertices, 12 triangles\n"), std::string::npos);
  const std::string obj = readWholeFile(dir.file("cube.obj"));
  EXPECT_EQ(linesStartingWith(obj, "v "), 8);
  EXPECT_EQ(linesStartingWith(obj, "f "), 12);
}

// The unit cube to STL: one cell is 19.05 mm, or what --cell-mm says; the
// file reads back as the cube whatever the cell, when read with the same.
TEST(MeshTool, CellSizeOfTheMillimetreFormats) {
  TempDir dir;
  writeWholeFile(dir.file("cube.x"), kCubeX);
  struct Case {
    const char* option;
    float millimetres;
  } cases[] = {{"", 19.05f}, {" --cell-mm 10", 10.0f}, {" --cell-mm 0.5", 0.5f}};
  for (const Case& c : cases) {
    const ToolRun run = runMeshTool(dir, dir.file("cube.x") + " " + dir.file("cube.stl") + c.option);
    ASSERT_EQ(run.status, 0) << run.err;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(dir.file("cube.stl"), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    float high = 0;
    for (unsigned j = 0; j < scene->mMeshes[0]->mNumVertices; ++j)
      for (unsigned k = 0; k < 3; ++k) high = std::max(high, scene->mMeshes[0]->mVertices[j][k]);
    EXPECT_NEAR(high, c.millimetres, 1e-4 * c.millimetres) << c.option;
    const ToolRun back = runMeshTool(dir, dir.file("cube.stl") + " " + dir.file("back.ns") + c.option);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("loaded: 1 meshes, 8 vertices, 12 triangles\n"), std::string::npos) << back.out;
  }
  const ToolRun bad = runMeshTool(dir, dir.file("cube.x") + " " + dir.file("cube.stl") + " --cell-mm 0");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("cell size 0 mm outside 0.1..1000"), std::string::npos) << bad.err;
}

TEST(MeshTool, LoadsFilesAsExportersWriteThem) {
  TempDir dir;
  const ToolRun run = runMeshTool(dir, QUOREL_TEST_DATA "/mesh/exporter_cube.x " + dir.file("cube.obj"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("loaded: 1 meshes, 8 vertices, 12 triangles\n"), std::string::npos) << run.out;
  const std::string obj = readWholeFile(dir.file("cube.obj"));
  EXPECT_EQ(linesStartingWith(obj, "v "), 8);
  EXPECT_EQ(linesStartingWith(obj, "f "), 12);
}

TEST(MeshTool, RoundTripsThrough3dsSplitsAndDecimates) {
  TempDir dir;
  writeWholeFile(dir.file("cube.x"), kCubeX);
  ASSERT_EQ(runMeshTool(dir, dir.file("cube.x") + " " + dir.file("cube.3ds")).status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("cube.3ds")));
  const ToolRun back = runMeshTool(dir, dir.file("cube.3ds") + " " + dir.file("back.x") + " --split");
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_NE(back.out.find("loaded: 1 meshes, 24 vertices, 12 triangles\n"), std::string::npos);
  // Six faces, each two triangles over four vertices of its own.
  EXPECT_NE(back.out.find("split: 6 meshes, 24 vertices, 12 triangles\n"), std::string::npos);
  // Every corner of the cube is 90 or 45 degrees: a limit of 100 removes
  // nothing, one of 60 takes the two corners the weld left with right
  // angles only. Each result is what the saved file reloads as.
  struct Case {
    std::string args, decimated;
  } cases[] = {
      {dir.file("back.x") + " " + dir.file("out.ns") + " --decimate-angle 100", "6 meshes, 24 vertices, 12 triangles"},
      {dir.file("cube.x") + " " + dir.file("out.ns") + " --weld --decimate-angle 60", "1 meshes, 6 vertices, 8 triangles"},
  };
  for (const auto& c : cases) {
    const ToolRun ns = runMeshTool(dir, c.args);
    ASSERT_EQ(ns.status, 0) << ns.err;
    EXPECT_NE(ns.out.find("decimated: " + c.decimated + "\n"), std::string::npos) << c.args << "\n" << ns.out;
    const ToolRun reload = runMeshTool(dir, dir.file("out.ns") + " " + dir.file("out.obj"));
    ASSERT_EQ(reload.status, 0) << reload.err;
    EXPECT_NE(reload.out.find("loaded: " + c.decimated + "\n"), std::string::npos) << c.args << "\n" << reload.out;
  }
}

TEST(MeshTool, BadArgumentsAndFiles) {
  TempDir dir;
  writeWholeFile(dir.file("cube.x"), kCubeX);
  struct Case {
    std::string args;
    const char* message;
  } cases[] = {
      {dir.file("cube.x"), "usage: quorel-tool mesh IN OUT"},
      {dir.file("cube.x") + " " + dir.file("o.obj") + " --decimate-angle",
       "--decimate-angle needs an angle in degrees"},
      {dir.file("cube.x") + " " + dir.file("o.obj") + " --decimate-angle 200", "is not an angle of 0 to 180 degrees"},
      {dir.file("cube.x") + " " + dir.file("o.obj") + " --fast", "unknown option --fast"},
      {dir.file("cube.x") + " " + dir.file("o.gltf"), "unknown output kind"},  // read, not written
      {dir.file("missing.x") + " " + dir.file("o.obj"), "missing.x: No such file or directory"},
      // Devices and pipes end at once: each format needs the file from its start.
      {"/dev/zero " + dir.file("o.obj"), "/dev/zero: not a regular file"},
  };
  for (const auto& c : cases) {
    const ToolRun run = runMeshTool(dir, c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("o.obj")));
}

}  // namespace

}  // namespace quorel

namespace quorel {

namespace {

// What a load lost is said on the tool's error output, naming the file; the
// conversion goes on with the rest.
TEST(MeshTool, LossesAreNamed) {
  TempDir dir;
  writeWholeFile(dir.file("nan.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nv nan 0 0\nf 1 2 3\nf 1 2 4\n");
  const ToolRun run = runMeshTool(dir, dir.file("nan.obj") + " " + dir.file("out.stl"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: " + dir.file("nan.obj") + ": 1 triangle dropped: a corner's coordinates are not finite\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("loaded: 1 meshes, 4 vertices, 1 triangles\n"), std::string::npos) << run.out;
}

}  // namespace

}  // namespace quorel
