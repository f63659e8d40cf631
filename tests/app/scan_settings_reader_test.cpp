/*
 * Checks ScanSettingsReader::read, which turns a tree of "mesh" and "image" namespaces, each key
 * holding one float under "value", into ScanSettings. A key that is absent, of another type or
 * outside its rule leaves the default and is reported on the diag stream, which each test captures
 * with DiagRedirect. The first test reuses one reader across four reads and expects a missing key
 * to be reported only once over all of them, so the reader remembers what it has already said.
 */
#include "app/scan_settings_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

#include "app/builtin_config.h"
#include "quorel/diag.h"

namespace quorel {

namespace {

// A block whose list is empty is not added at all, so configuration({}) gives a root with no
// "mesh" namespace.
pnt configuration(std::initializer_list<std::pair<const char*, float>> mesh,
                  std::initializer_list<std::pair<const char*, float>> image = {}) {
  pnt root = pnt::make(tNameSpace);
  for (const auto& [name, keys] : {std::pair{"mesh", mesh}, std::pair{"image", image}}) {
    if (keys.size() == 0) continue;
    const pnt& block = root.addNameSpace(name, cNameSpace{});
    // Each key is a namespace of its own holding one float named "value", the path the reader's
    // messages name as "mesh"/"mesh_thresh"/"value".
    for (const auto& [key, value] : keys) block.addNameSpace(key, cNameSpace{}).addFloat("value", value);
  }
  return root;
}

TEST(ScanSettingsReader, EachSettingOnItsOwnAndEveryProblemSaidOnce) {
  // The Mesher's three optional values stay empty when their key is absent; hullPasses and
  // cubeSize fall back to plain numbers, 1 and 6.5 in these cases.
  struct Case {
    pnt config;
    std::optional<float> thresh, intes, line;
    int32_t iters;
    float cube;
  };
  // mesh_iters of 3.7 gives 3 and 1e30 is held at 1000, so the pass count comes out whole and
  // bounded.
  const Case cases[] = {
      {configuration({{"mesh_thresh", 220}, {"mesh_intes", 2200}, {"mesh_line", 100}}, {{"cube_size", 8}}), 220.0f,
       2200.0f, 100.0f, 1, 8.0f},
      {configuration({{"mesh_intes", 2200}, {"mesh_iters", 3.7f}}), std::nullopt, 2200.0f, std::nullopt, 3, 6.5f},
      {configuration({{"mesh_iters", 1e30f}}), std::nullopt, std::nullopt, std::nullopt, 1000, 6.5f},
      {pnt::make(tNameSpace), std::nullopt, std::nullopt, std::nullopt, 1, 6.5f},
  };
  // One capture and one reader for all four cases: three of them lack mesh_thresh, and its message
  // must appear just once in the text.
  std::ostringstream said;
  const DiagRedirect capture(said);
  ScanSettingsReader reader;
  for (const Case& c : cases) {
    const ScanSettings s = reader.read(c.config);
    EXPECT_EQ(s.mesher.threshold, c.thresh);
    EXPECT_EQ(s.mesher.intensity, c.intes);
    EXPECT_EQ(s.mesher.lineLength, c.line);
    EXPECT_EQ(s.mesher.hullPasses, c.iters);
    EXPECT_EQ(s.cubeSize, c.cube);
    EXPECT_FALSE(s.slices.has_value());
  }
  const std::string text = said.str();
  const std::string missing = "no \"mesh\"/\"mesh_thresh\"/\"value\" in the configuration";
  ASSERT_NE(text.find(missing), std::string::npos) << text;
  // Searching again from just past the first match proves there is no second one.
  EXPECT_EQ(text.find(missing, text.find(missing) + 1), std::string::npos) << text;

  // A value of another type names its key and keeps the default.
  pnt wrong = configuration({}, {{"scale", 2}, {"offset", 0.5f}});
  // The threshold is stored as an int; the reader does not take it, leaves the threshold empty and
  // names the path as not a float.
  wrong.addNameSpace("mesh", cNameSpace{}).addNameSpace("mesh_thresh", cNameSpace{}).addInt("value", 300);
  const ScanSettings s = reader.read(wrong);
  EXPECT_FALSE(s.mesher.threshold.has_value());
  // Giving "scale" and "offset" in "image" is what makes slices present; in the four cases above
  // it stayed empty.
  ASSERT_TRUE(s.slices.has_value());
  EXPECT_EQ(s.slices->scale, 2.0f);
  EXPECT_EQ(s.slices->offset, 0.5f);
  EXPECT_NE(said.str().find("the configuration's \"mesh\"/\"mesh_thresh\"/\"value\" is not a float"), std::string::npos)
      << said.str();
}

// The board's two counts go together; a pair that is no board (or a count
// that is not whole) keeps the printed page's and says so.
TEST(ScanSettingsReader, TheBoardIsTwoCountsOrThePrintedPages) {
  // A 6 by 9 pair reads as 9 x 6, the larger count as columns. A lone count, 9.5, an 8 by 6 pair,
  // 2e9 and NaN each keep BoardSize{} and say "are no board"; an image block with no board keys
  // keeps it silently.
  const struct {
    std::initializer_list<std::pair<const char*, float>> image;
    BoardSize board;
    bool said;
  } cases[] = {
      {{{"board_columns", 9}, {"board_rows", 6}}, {9, 6}, false},
      {{{"board_columns", 6}, {"board_rows", 9}}, {9, 6}, false},
      {{{"board_columns", 9}}, {}, true},
      {{{"board_columns", 9.5f}, {"board_rows", 6}}, {}, true},
      {{{"board_columns", 8}, {"board_rows", 6}}, {}, true},
      {{{"board_columns", 2e9f}, {"board_rows", 6}}, {}, true},
      {{{"board_columns", NAN}, {"board_rows", 6}}, {}, true},
      {{{"cube_size", 6.5f}}, {}, false},
  };
  // A fresh capture and reader per case, so a message already said in one case is not held back in
  // the next.
  for (const auto& c : cases) {
    std::ostringstream said;
    const DiagRedirect capture(said);
    ScanSettingsReader reader;
    const ScanSettings s = reader.read(configuration({}, c.image));
    EXPECT_EQ(s.board, c.board) << s.board.columns << " x " << s.board.rows;
    EXPECT_EQ(said.str().find("are no board") != std::string::npos, c.said) << said.str();
  }
}

// The cube's edge and the Mesher's threshold follow the rules the tools'
// options follow: a value outside is said and the default kept.
TEST(ScanSettingsReader, ACubeOrThresholdOutsideItsRuleKeepsTheDefault) {
  // cube_size takes 8 and 0.5 but refuses 1e-30, 0, -3, NaN and 1e30; mesh_thresh takes 62 but
  // refuses -1, NaN, 0 and 40000.
  const struct {
    const char* block;
    const char* key;
    float value;
    bool taken;
  } cases[] = {
      {"image", "cube_size", 8, true},      {"image", "cube_size", 0.5f, true}, {"image", "cube_size", 1e-30f, false},
      {"image", "cube_size", 0, false},     {"image", "cube_size", -3, false},  {"image", "cube_size", NAN, false},
      {"image", "cube_size", 1e30f, false}, {"mesh", "mesh_thresh", 62, true},  {"mesh", "mesh_thresh", -1, false},
      {"mesh", "mesh_thresh", NAN, false},  {"mesh", "mesh_thresh", 0, false},  {"mesh", "mesh_thresh", 40000, false},
  };
  for (const auto& c : cases) {
    std::ostringstream said;
    const DiagRedirect capture(said);
    ScanSettingsReader reader;
    const bool image = std::string(c.block) == "image";
    const ScanSettings s =
        reader.read(image ? configuration({}, {{c.key, c.value}}) : configuration({{c.key, c.value}}, {}));
    // NaN never compares equal and an empty optional never equals a float, so both of those cases
    // count as not taken.
    const bool cubeTaken = s.cubeSize == c.value, thresholdTaken = s.mesher.threshold == c.value;
    EXPECT_EQ(image ? cubeTaken : thresholdTaken, c.taken) << c.key << " " << c.value;
    if (image) {
      // A refused cube size leaves the default-built one, 6.5 in the first test.
      EXPECT_EQ(s.cubeSize, c.taken ? c.value : ScanSettings{}.cubeSize) << c.value;
    } else if (!c.taken) {
      // A refused threshold leaves the optional empty rather than some fallback number.
      EXPECT_FALSE(s.mesher.threshold.has_value()) << c.value;
    }
    // Each refusal names its key followed by "is not", and an accepted value says nothing of the
    // kind.
    EXPECT_EQ(said.str().find(std::string("\"") + c.key + "\" is not ") != std::string::npos, !c.taken)
        << c.key << " " << c.value << ": " << said.str();
  }
}

// The built-in configuration and the settings' defaults are the same scan.
TEST(ScanSettingsReader, TheBuiltInConfigurationGivesTheDefaults) {
  std::ostringstream said;
  const DiagRedirect capture(said);
  ScanSettingsReader reader;
  // The built-in tree read through the reader must match a default-built ScanSettings field by
  // field and say nothing at all, so a change to either source of defaults shows up here; slices
  // and surface are not compared.
  const ScanSettings read = reader.read(builtinConfig());
  const ScanSettings defaults;
  EXPECT_EQ(read.cubeSize, defaults.cubeSize);
  EXPECT_EQ(read.mesher.threshold, defaults.mesher.threshold);
  EXPECT_EQ(read.mesher.intensity, defaults.mesher.intensity);
  EXPECT_EQ(read.mesher.lineLength, defaults.mesher.lineLength);
  EXPECT_EQ(read.mesher.hullPasses, defaults.mesher.hullPasses);
  EXPECT_EQ(read.board, defaults.board);
  EXPECT_EQ(said.str(), "");
}

}  // namespace

// "mesh_carve" keeps the meaning its earlier values had (0 edges, 2 the
// page's grey, any other carving by evidence) and 3 is the fused surface.
TEST(ScanSettingsReader, MeshCarveChoosesTheSurfaceMethod) {
  // 0, 1, 2 and 3 give Edges, Evidence, EdgesWithCarving and Fusion; 7 gives Evidence as 1 does.
  const std::pair<float, SurfaceMethod> cases[] = {{0.0f, SurfaceMethod::Edges},
                                                   {1.0f, SurfaceMethod::Evidence},
                                                   {2.0f, SurfaceMethod::EdgesWithCarving},
                                                   {3.0f, SurfaceMethod::Fusion},
                                                   {7.0f, SurfaceMethod::Evidence}};
  std::ostringstream said;
  const DiagRedirect capture(said);
  ScanSettingsReader reader;
  for (const auto& [value, method] : cases)
    EXPECT_EQ(reader.read(configuration({{"mesh_carve", value}})).surface, method) << value;
  // Without mesh_carve the surface is the default-built one.
  EXPECT_EQ(reader.read(configuration({{"mesh_thresh", 220}})).surface, ScanSettings{}.surface);
}

}  // namespace quorel
