// The mesh making pass on the store: a bright spherical shell written
// straight into the volume becomes a textured mesh of un-shared corners in
// board cells; a pass that fails keeps the mesh that was there.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

#include "quorel/chain.h"
#include "quorel/gl_entry.h"
#include "quorel/settings.h"
#include "scan/store_fixture.h"
#include "support/intern_records.h"

namespace quorel {

namespace {

constexpr int kSide = 256;
constexpr double kCube = 6.5;

class MeshPass : public StoreTest {
 protected:
  // Every slice: `peak` within 3 voxels of a sphere of 60 voxels about the
  // volume's middle, 0 elsewhere.
  void fillVolume(float peak) {
    writeVolume([peak](int x, int y, int z) {
      const double r = std::sqrt((x - 128.0) * (x - 128.0) + (y - 128.0) * (y - 128.0) + (z - 100.0) * (z - 100.0));
      return std::fabs(r - 60) < 3 ? peak : 0.0f;
    });
  }

  // A luma stream of frames seen from 12 sides; the frames carry poses.
  void storeFrames() {
    for (const pnt& record : orbitStream(12, 30, false)) storage_->onEvent(record);
  }

  // The result as it is saved.
  pnt savedResult() const {
    const std::string file = dir_.file("result.ns");
    storage_->saveResult(file);
    return readInternRecords(file).at(0);
  }
  pnt firstMesh() const { return savedResult().child("meshes").item(0); }

  // The share of the first mesh's vertices within 4 voxels of the shell
  // that fillVolume writes, in board cells of a cube of `cube` cells.
  double shareOnShell(double cube) const {
    const pnt mesh = firstMesh();
    const cArray& vert = mesh.child("vert").rCa();
    const double voxel = cube / kSide;
    int onShell = 0;
    for (int32_t i = 0; i < vert.ny; ++i) {
      const float* p = vert.as<float>() + 3 * i;
      const double r = std::sqrt(std::pow(p[0] - 128 * voxel, 2) + std::pow(p[1] - 128 * voxel, 2) +
                                 std::pow(p[2] - 100 * voxel, 2));
      onShell += std::fabs(r - 60 * voxel) < 4 * voxel ? 1 : 0;
    }
    return vert.ny == 0 ? 0.0 : static_cast<double>(onShell) / vert.ny;
  }
};

TEST_F(MeshPass, AShellBecomesATexturedMeshOfUnsharedCornersInBoardCells) {
  storeFrames();
  fillVolume(100);
  ASSERT_TRUE(storage_->makeMesh0()) << trace_.str();
  EXPECT_EQ(savedResult().child("eventType").rInt(), 0x1004);
  EXPECT_EQ(savedResult().child("name").rString(), "ROOT");
  const pnt mesh = firstMesh();
  EXPECT_FALSE(mesh.has("norm"));
  EXPECT_FALSE(mesh.has("RGBA"));  // a luma stream: grey texture
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  const cArray& textc = mesh.child("textc").rCa();
  const cArray& texture = mesh.child("texture").rCa();
  ASSERT_GT(verti.ny, 100);
  ASSERT_EQ(vert.ny, 3 * verti.ny);
  ASSERT_EQ(textc.ny, vert.ny);
  EXPECT_EQ(texture.nx, 64);
  EXPECT_EQ(texture.ny, 8 * 48);
  for (int32_t i = 0; i < vert.ny; ++i) ASSERT_EQ(verti.as<int32_t>()[i], i);
  for (int32_t i = 0; i < vert.ny; ++i) {
    const float* t = textc.as<float>() + 3 * i;
    ASSERT_TRUE(t[1] >= 0 && t[1] < 8 * 48) << t[1];
  }
  // The shell in board cells: centre (128, 128, 100) voxels, radius 60.
  EXPECT_GT(shareOnShell(kCube), 0.9);
}

// The slider may move after a build (the camera view reads it every frame):
// the mesh is still made, and textured, at the size the volume was built with.
TEST_F(MeshPass, TheMeshKeepsTheCubeSizeItsVolumeWasBuiltWith) {
  storeFrames();
  storage_->buildVolume();
  ASSERT_EQ(storage_->volumeCube().sizeX, static_cast<float>(kCube));
  fillVolume(100);
  storage_->setSettings(storeSettings(9));
  storage_->setViewSize(640, 480);
  storage_->paint();
  ASSERT_EQ(storage_->cube().sizeX, 9.0f);
  ASSERT_TRUE(storage_->makeMesh0()) << trace_.str();
  EXPECT_GT(shareOnShell(kCube), 0.9);
  EXPECT_EQ(storage_->volumeCube().sizeX, static_cast<float>(kCube));
}

TEST_F(MeshPass, WithoutFramesTheMeshStaysUntexturedAndDebugWritesItsObj) {
  // "debug.obj" lands in the debug folder, never in the working folder.
  const TempDir working;
  const WorkIn inWorkingFolder(working.path());
  storage_->setDebugFolder(dir_.path());
  setDebugLevel(1);
  fillVolume(100);
  ASSERT_TRUE(storage_->makeMesh0()) << trace_.str();
  setDebugLevel(0);
  const pnt mesh = firstMesh();
  EXPECT_FALSE(mesh.has("texture"));
  const cArray& textc = mesh.child("textc").rCa();
  ASSERT_EQ(textc.ny, mesh.child("vert").rCa().ny);
  for (int64_t i = 0; i < textc.count(); ++i) ASSERT_EQ(textc.as<float>()[i], 0.0f);
  const std::string obj = readWholeFile(dir_.file("debug.obj"));
  EXPECT_NE(obj.find("\nf "), std::string::npos);
  EXPECT_EQ(working.entryCount(), 0u);
  EXPECT_NE(trace_.str().find("init ok"), std::string::npos);
}

TEST_F(MeshPass, AFailedPassKeepsThePreviousMesh) {
  storeFrames();
  fillVolume(100);
  ASSERT_TRUE(storage_->makeMesh0());
  const std::shared_ptr<const TriangleMesh> before = storage_->sharedResult();
  fillVolume(0);  // nothing above the threshold: no mesh
  trace_.str("");
  EXPECT_FALSE(storage_->makeMesh0());
  EXPECT_NE(trace_.str().find("[meshes] not found mess"), std::string::npos) << trace_.str();
  EXPECT_TRUE(storage_->sharedResult() == before);
  EXPECT_TRUE(firstMesh().has("texture"));
}

}  // namespace

}  // namespace quorel
