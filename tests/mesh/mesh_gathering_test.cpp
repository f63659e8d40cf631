#include "mesh/io/mesh_gathering.h"

#include <gtest/gtest.h>

#include <sstream>

#include "mesh/io/x_reader.h"
#include "mesh_fixtures.h"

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

// Frame matrices compose from the innermost frame outward; a mirroring
// frame reverses the corners so that triangles keep facing out, and its
// normals are mirrored at their own length. The reader's tree stays as read.
TEST(MeshGathering, PlacesMeshesByTheirFrames) {
  const pnt tree = readX(
      "Frame outer { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }\n"
      " Frame mirror { FrameTransformMatrix { -2,0,0,0, 0,2,0,0, 0,0,2,0, 0,1,0,1;; }\n"
      "  Mesh m { 3; 1;0;0;, 0;1;0;, 0;0;1;; 1; 3;0,1,2;;\n"
      "   MeshNormals { 1; 0.6;0.8;0;; 1; 3;0,0,0;; } } } }\n");
  const pnt& read = tree.child("frames").item(0).child("frames").item(0).child("meshes").item(0);
  const std::vector<float> asRead = floatsOf(read, "vert");
  EXPECT_EQ(countMeshes(tree), 1u);
  for (int call = 0; call < 2; ++call) {
    const pnt node = findMeshNode(tree);
    EXPECT_EQ(node.child("name").rString(), "ROOT");
    const pnt& mesh = node.child("meshes").item(0);
    EXPECT_EQ(floatsOf(mesh, "vert"), (std::vector<float>{8, 1, 0, 10, 3, 0, 10, 1, 2})) << call;
    EXPECT_EQ(intsOf(mesh, "verti"), (std::vector<int32_t>{0, 2, 1})) << call;
    const auto n = floatsOf(mesh, "norm");
    ASSERT_EQ(n.size(), 3u);
    EXPECT_FLOAT_EQ(n[0], -0.6f);
    EXPECT_FLOAT_EQ(n[1], 0.8f);
    EXPECT_FLOAT_EQ(n[2], 0.0f);
  }
  EXPECT_EQ(floatsOf(read, "vert"), asRead);
  EXPECT_EQ(intsOf(read, "verti"), (std::vector<int32_t>{0, 1, 2}));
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
      {"infinite matrix",
       "Frame f { FrameTransformMatrix { 1e999,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }"
       " Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }",
       "frame 'f': [ftm] is not 16 finite floats"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(thrown([&] { findMeshNode(readX(c.text)); }), c.error) << c.what;
  }
}

}  // namespace
