/*
 * Checks the built-in configuration tree in three ways. Its serialized bytes are compared with a
 * hand-built head and with a hex golden file, and each is read back to the same tree. Its shape
 * and a few values are checked, including that each builtinConfig call returns a tree of its own.
 */
#include "app/builtin_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quorel/bio.h"
#include "tests/core/tree_equal.h"

namespace quorel {

namespace {

std::string internBytes(const pnt& tree) {
  BIOBuffer buffer;
  tree.write(buffer);
  return buffer.bytes();
}

std::string le32(uint32_t v) {
  // Little-endian: 0x01020304 gives the bytes 04 03 02 01.
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
// A name is written as its length counting the terminating zero, then its characters and the zero:
// "view" gives 5, then v, i, e, w, 0.
std::string name(const std::string& n) { return le32(static_cast<uint32_t>(n.size() + 1)) + n + '\0'; }

TEST(BuiltinConfig, InternBytes) {
  const std::string bytes = internBytes(builtinConfig());
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kBuiltinConfigBytes));
  // The expected first bytes are the top namespace with the type codes of its five keys in order,
  // then the first child's record with three keys, the last of them a string.
  const std::string head = le32(2139) + le32(0) + le32(tNameSpace) + le32(5) +                       //
                           name("capture") + le32(tNameSpace) + name("image") + le32(tNameSpace) +   //
                           name("menu") + le32(tNameSpaceArray) + name("mesh") + le32(tNameSpace) +  //
                           name("view") + le32(tNameSpace) +                                         //
                           le32(207) + le32(0) + le32(tNameSpace) + le32(3) +                        //
                           name("Capture") + le32(tNameSpace) + name("Stop") + le32(tNameSpace) +    //
                           name("type") + le32(tString);
  EXPECT_EQ(bytes.substr(0, head.size()), head);

  // Reading the bytes back must consume every byte and yield a tree with no differences from a
  // fresh builtinConfig.
  BIOM in(bytes.data(), static_cast<int>(bytes.size()));
  pnt back;
  back.read(in);
  EXPECT_EQ(in.remaining(), 0);
  EXPECT_EQ(treeDifference(back, builtinConfig()), "");
}

// The bytes of a hex fixture: hexadecimal pairs, a '#' starts a comment.
std::string hexFixture(const char* path) {
  std::ifstream in(path);
  std::string bytes;
  for (std::string line; std::getline(in, line);) {
    // Text from '#' on is dropped before the pairs are read; a line without '#' is kept whole,
    // since find returns npos.
    std::istringstream fields(line.substr(0, line.find('#')));
    // Each whitespace-separated token is parsed as base 16, e.g. "1f" gives byte 31.
    for (std::string pair; fields >> pair;) bytes.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
  }
  return bytes;
}

TEST(BuiltinConfig, MatchesTheGoldenFileByteForByte) {
  const std::string golden = hexFixture(QUOREL_TEST_DATA "/config/builtin.hex");
  ASSERT_EQ(golden.size(), static_cast<std::size_t>(kBuiltinConfigBytes));
  const std::string bytes = internBytes(builtinConfig());
  ASSERT_EQ(bytes.size(), golden.size());
  // Finds the first differing byte, so that a failure reports its offset rather than the whole
  // strings.
  const auto [differs, unused] = std::mismatch(bytes.begin(), bytes.end(), golden.begin());
  EXPECT_EQ(differs, bytes.end()) << "first difference at byte " << (differs - bytes.begin());

  BIOM in(golden.data(), static_cast<int>(golden.size()));
  pnt back;
  back.read(in);
  EXPECT_EQ(in.remaining(), 0);
  EXPECT_EQ(treeDifference(back, builtinConfig()), "");
}

TEST(BuiltinConfig, Shape) {
  const pnt tree = builtinConfig();
  std::vector<std::string> keys;
  // The keys are collected in the order the namespace iterates them, and the test expects them in
  // alphabetical order.
  for (const auto& [key, entry] : tree.rNs()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"capture", "image", "menu", "mesh", "view"}));
  const cNameSpaceArray& menu = tree.child("menu").rNsa();
  ASSERT_EQ(menu.size(), 9u);
  EXPECT_EQ(menu[0].rNs().size(), 1u);  // a header
  EXPECT_EQ(menu[4].child("string").rString(), "make checkbord file");
  EXPECT_EQ(menu[4].child("event").rString(), "saveCheck");
  EXPECT_EQ(tree.child("mesh").child("mesh_intes").child("min").rFloat(), 2.1f);
  EXPECT_EQ(tree.child("view").child("Scale").child("min").rFloat(), 0.1f);
  EXPECT_EQ(tree.child("view").child("solid").item(0).child("case").rInt(), 0);
  // Each call is a tree of its own.
  builtinConfig().child("view").child("Scale").child("value").rFloat() = 9;
  EXPECT_EQ(builtinConfig().child("view").child("Scale").child("value").rFloat(), 3.0f);
}

}  // namespace

}  // namespace quorel
