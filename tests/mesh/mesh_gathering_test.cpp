#include "mesh/io/mesh_gathering.h"

#include <gtest/gtest.h>

#include <sstream>

#include "mesh/io/x_reader.h"
#include "mesh_fixtures.h"

namespace quorel {

namespace {

pnt readX(const std::string& text) {
  XFileReader reader(std::make_unique<std::istringstream>(text));
  pnt root;
  CapturedDiag quiet;
  testing::internal::CaptureStderr();
  const int result = reader.parse(root);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0) << reader.error();
  return root;
}

// Every frame's meshes in one list, depth first; the frames' matrices stay
// on the frames of the reader's tree and move no vertex.
TEST(MeshGathering, ListsTheMeshesOfEveryFrameAsTheyStand) {
  const pnt tree = readX(
      "Frame outer { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }\n"
      " Frame mirror { FrameTransformMatrix { -2,0,0,0, 0,2,0,0, 0,0,2,0, 0,1,0,1;; }\n"
      "  Mesh inner { 3; 1;0;0;, 0;1;0;, 0;0;1;; 1; 3;0,1,2;; } }\n"
      " Mesh outerMesh { 3; 5;0;0;, 0;5;0;, 0;0;5;; 1; 3;0,1,2;; } }\n");
  EXPECT_EQ(countMeshes(tree), 2u);
  const pnt node = findMeshNode(tree);
  EXPECT_EQ(node.child("name").rString(), "ROOT");
  const cNameSpaceArray& meshes = node.child("meshes").rNsa();
  ASSERT_EQ(meshes.size(), 2u);
  // A frame's own meshes before those of its child frames.
  EXPECT_EQ(floatsOf(meshes[0], "vert"), (std::vector<float>{5, 0, 0, 0, 5, 0, 0, 0, 5}));
  EXPECT_EQ(floatsOf(meshes[1], "vert"), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(intsOf(meshes[1], "verti"), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_TRUE(meshes[1].sameHolder(tree.child("frames").item(0).child("frames").item(0).child("meshes").item(0)));
  EXPECT_EQ(tree.child("frames").item(0).child("ftm").rCa().as<float>()[12], 10.0f);
}

TEST(MeshGathering, WhatIsLeftAsItIsAndWhatRaises) {
  // Meshes outside any frame: the tree itself, unchanged.
  const pnt top = readX("Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } Frame empty { }");
  EXPECT_TRUE(findMeshNode(top).sameHolder(top));

  struct Case {
    const char* what;
    std::string text;
    const char* error;
  } cases[] = {
      {"no mesh", "Frame a { Frame b { } }", "[frames] not found"},
      {"nothing", "", "[frames] not found"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(thrown([&] { findMeshNode(readX(c.text)); }), c.error) << c.what;
  }
}

}  // namespace

}  // namespace quorel
