// quorel-tool scan into a binary glTF: the file other programs get from a
// scan passes the Khronos validator, carries its texture, and holds the
// sphere in millimetres with Y up.

#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <assimp/Importer.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mesh/io/model_units.h"
#include "sphere_fit.h"
#include "support/temp_dir.h"
#include "tools/run_tool.h"

namespace quorel {

namespace {

// The synthetic sphere and the small scan of scan_tool_gl_test.cpp.
constexpr double kRadius = 2.0, kCube = 6.5;
constexpr double kVoxel = kCube / 256;

bool haveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// The validator's exit status and report.
int validate(const std::string& file, std::string& report) {
  const std::string command =
      "NODE_PATH='" QUOREL_NODE_MODULES "' node '" QUOREL_TEST_SUPPORT "/validate_gltf.js' '" + file + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) report.append(buffer, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScanExchange, AScanSavedAsGlbPassesTheValidatorWithItsTextureInMillimetres) {
  if (!haveDisplay()) GTEST_SKIP() << "no X display: run the GL tests under xvfb-run";
  if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed: no glTF validator";
  TempDir dir;
  ASSERT_EQ(runTool(dir, "synth -frames 36 " + dir.file("sphere.ns")).status, 0);
  const ToolRun run = runTool(dir, "scan --mesh-thresh 62 " + dir.file("sphere.ns") + " " + dir.file("sphere.glb"));
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  std::string report;
  EXPECT_EQ(validate(dir.file("sphere.glb"), report), 0) << report;
  EXPECT_NE(report.find("\"numErrors\": 0"), std::string::npos) << report;

  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(dir.file("sphere.glb"), 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  ASSERT_EQ(scene->mNumTextures, 1u);
  EXPECT_EQ(std::string(scene->mTextures[0]->achFormatHint), "jpg");
  ASSERT_EQ(scene->mNumMeshes, 1u);
  const aiMesh& mesh = *scene->mMeshes[0];
  EXPECT_TRUE(mesh.HasTextureCoords(0));
  // Back from millimetres and Y up to cells and Z up: the sphere of the scan.
  std::vector<float> vertices;
  for (unsigned j = 0; j < mesh.mNumVertices; ++j) {
    const aiVector3D& v = mesh.mVertices[j];
    for (const float c : {v.x, -v.z, v.y}) vertices.push_back(static_cast<float>(c / kDefaultCellMillimetres));
  }
  std::vector<int> triangles;
  for (unsigned f = 0; f < mesh.mNumFaces; ++f)
    for (unsigned c = 0; c < 3; ++c) triangles.push_back(static_cast<int>(mesh.mFaces[f].mIndices[c]));
  const SphereFit fit = fitToSphere(vertices, triangles, {kCube / 2, kCube / 2, kRadius}, kRadius, 3 * kVoxel);
  EXPECT_LE(fit.medianDistance, 2 * kVoxel);
  EXPECT_GE(fit.upperCoverage, 0.8);
}

}  // namespace

}  // namespace quorel
