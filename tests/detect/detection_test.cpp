/*
 * Tests how a Detection is stored as a map and read back. detectionMap writes each pose value,
 * "res" and "nres" as a float entry, plus the grid corners as a float array under "resultOK".
 * detectionFromMap reads such a map back, rounding doubles to float. It refuses a missing,
 * mistyped or out-of-range key with a message that names the key. detectionPose reads only the
 * pose and lens. sample() builds the detection that most tests write, spoil and read, and thrown()
 * captures the message each refusal throws.
 */
#include "detect/detection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "support/thrown.h"

namespace quorel {

namespace {

// A detection whose every value differs, some of them not floats exactly.
Detection sample() {
  // Fields not set here keep their defaults, so lensSquare and lensDivision stay 0 and are left
  // out of the map.
  Detection d;
  d.pose.angle = 51.25;
  // -0.1, 0.7, -5.4 and similar have no exact float, so comparisons must go through asFloat.
  d.pose.alpha = -0.1;
  d.pose.beta = 0.7;
  d.pose.gamma = 0.003;
  d.pose.scaleX = -1;
  d.pose.scaleY = 1;
  d.pose.translateX = -5.4;
  d.pose.translateY = -3.1;
  d.pose.translateZ = -19.9;
  d.pose.centerFact = 0.4875;
  d.pose.centerX = 320;
  d.pose.centerY = 240;
  d.res = 0.125f;
  d.nres = 1;
  // Cells where (r + c) is a multiple of 5, such as (0, 0), keep the default corner; the map test
  // expects that corner to be kMissing.
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c)
      if ((r + c) % 5 != 0) d.corners[r][c] = {10.5f + 40 * c, 20.25f + 41 * r};
  return d;
}

// Rounds as the map does when it stores a double as a float, so expected and read values compare
// exactly.
float asFloat(double v) { return static_cast<float>(v); }

TEST(Detection, MapHoldsEveryEntryAsAFloat) {
  const Detection d = sample();
  const pnt map = detectionMap(d);
  ASSERT_EQ(map.type(), tNameSpace);
  // Fourteen float keys plus "resultOK"; the lens keys are absent because both terms are 0.
  EXPECT_EQ(map.rNs().size(), 15u);
  const std::pair<const char*, float> floats[] = {
      {"nres", 1},
      {"res", 0.125f},
      {"centerX", 320},
      {"centerY", 240},
      {"centerFact", asFloat(d.pose.centerFact)},
      {"alpha", asFloat(d.pose.alpha)},
      {"beta", asFloat(d.pose.beta)},
      {"gamma", asFloat(d.pose.gamma)},
      {"angle", 51.25f},
      {"scaleX", -1},
      {"scaleY", 1},
      {"translateX", asFloat(d.pose.translateX)},
      {"translateY", asFloat(d.pose.translateY)},
      {"translateZ", asFloat(d.pose.translateZ)},
  };
  for (const auto& [key, value] : floats) {
    ASSERT_TRUE(map.has(key)) << key;
    EXPECT_EQ(map.child(key).type(), tFloat) << key;
    EXPECT_EQ(map.child(key).rFloat(), value) << key;
  }
  // "resultOK": element (k, column, row), -1000 for a missing corner.
  const pnt& corners = map.child("resultOK");
  ASSERT_EQ(corners.type(), tArray);
  const cArray& a = corners.rCa();
  EXPECT_EQ(a.type, tFloat);
  // Axes: x/y first, then column, then row, which is why at() takes (k, c, r).
  EXPECT_EQ(a.nx, 2);
  EXPECT_EQ(a.ny, 12);
  EXPECT_EQ(a.nz, 7);
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c) {
      EXPECT_EQ(*static_cast<const float*>(a.at(0, c, r)), d.corners[r][c].x) << c << " " << r;
      EXPECT_EQ(*static_cast<const float*>(a.at(1, c, r)), d.corners[r][c].y) << c << " " << r;
    }
  // Corner (0, 0) was never set by sample(), so the map holds the missing marker there.
  EXPECT_EQ(*static_cast<const float*>(a.at(0, 0, 0)), kMissing);
  // Row 1, column 3: (1 + 3) % 5 is 4, so the corner is set, and y = 20.25 + 41 * 1 = 61.25.
  EXPECT_EQ(*static_cast<const float*>(a.at(1, 3, 1)), 61.25f);
}

TEST(Detection, ReadsBackWhatItWrote) {
  const Detection d = sample();
  const Detection back = detectionFromMap(detectionMap(d));
  const std::pair<double, double> pose[] = {
      {back.pose.angle, d.pose.angle},
      {back.pose.alpha, d.pose.alpha},
      {back.pose.beta, d.pose.beta},
      {back.pose.gamma, d.pose.gamma},
      {back.pose.scaleX, d.pose.scaleX},
      {back.pose.scaleY, d.pose.scaleY},
      {back.pose.translateX, d.pose.translateX},
      {back.pose.translateY, d.pose.translateY},
      {back.pose.translateZ, d.pose.translateZ},
      {back.pose.centerFact, d.pose.centerFact},
      {back.pose.centerX, d.pose.centerX},
      {back.pose.centerY, d.pose.centerY},
  };
  // Each comes back as the float the map stores.
  for (const auto& [read, written] : pose) EXPECT_EQ(read, asFloat(written));
  EXPECT_EQ(back.res, d.res);
  EXPECT_EQ(back.nres, d.nres);
  // The corners go in and out as floats, so the whole grid matches exactly, missing markers
  // included.
  EXPECT_EQ(back.corners, d.corners);
}

// Every key, missing or of another type, is named.
TEST(Detection, AnIncompleteMapIsNamed) {
  const char* floatKeys[] = {"nres",  "res",   "centerX", "centerY", "centerFact", "alpha",      "beta",
                             "gamma", "angle", "scaleX",  "scaleY",  "translateX", "translateY", "translateZ"};
  // Each key is tried absent, then as an int, then as a double; all three give the same message
  // because only a float entry is accepted.
  for (const char* key : floatKeys) {
    const std::string named = std::string("\"detection\" has no float \"") + key + "\"";
    pnt map = detectionMap(sample());
    map.remove(key);
    EXPECT_EQ(thrown([&] { detectionFromMap(map); }), named) << "missing";
    map.addInt(key, 1);
    EXPECT_EQ(thrown([&] { detectionFromMap(map); }), named) << "int";
    // Removes the int first so that the double replaces it rather than sitting beside it.
    map.remove(key);
    map.addDouble(key, 1);
    EXPECT_EQ(thrown([&] { detectionFromMap(map); }), named) << "double";
  }

  const struct {
    const char* label;
    std::function<void(const pnt&)> spoil;
    const char* message;
  } cases[] = {
      {"no corners", [](const pnt& m) { m.remove("resultOK"); }, "\"detection\" has no \"resultOK\""},
      {"corners not an array", [](const pnt& m) { m.remove("resultOK"), m.addFloat("resultOK", 0); },
       "\"detection\" has no \"resultOK\""},
      {"double corners", [](const pnt& m) { m.remove("resultOK"), m.addArray("resultOK", cArray(tDouble, 2, 12, 7)); },
       "\"resultOK\" is not a float 2 x 12 x 7 array"},
      {"rows and columns swapped",
       [](const pnt& m) { m.remove("resultOK"), m.addArray("resultOK", cArray(tFloat, 2, 7, 12)); },
       "\"resultOK\" is not a float 2 x 12 x 7 array"},
      {"one coordinate", [](const pnt& m) { m.remove("resultOK"), m.addArray("resultOK", cArray(tFloat, 1, 12, 7)); },
       "\"resultOK\" is not a float 2 x 12 x 7 array"},
  };
  // Each case starts from a fresh valid map, so only the one spoiled entry makes it fail.
  for (const auto& c : cases) {
    const pnt map = detectionMap(sample());
    c.spoil(map);
    EXPECT_EQ(thrown([&] { detectionFromMap(map); }), c.message) << c.label;
  }

  // A default-made pnt is not a namespace, so it is refused before any key is looked up.
  EXPECT_EQ(thrown([] { detectionFromMap(pnt()); }), "\"detection\" is not a map");
  pnt number = pnt::make(tNameSpace);
  number.addFloat("detection", 1);
  // A float node given where the map belongs fails the same map check.
  EXPECT_EQ(thrown([&] { detectionFromMap(number.child("detection")); }), "\"detection\" is not a map");
}

// The lens's square term is a key of its own: absent where the lens has
// none (the maps of one-term lenses stay as they were), read back where
// present, and refused when it is no float or beyond any lens.
TEST(Detection, TheSquareTermIsWrittenOnlyWhereALensHasOne) {
  EXPECT_FALSE(detectionMap(sample()).has("lensSquare"));
  // An absent "lensSquare" reads as 0.
  EXPECT_EQ(detectionFromMap(detectionMap(sample())).pose.lensSquare, 0);
  Detection d = sample();
  d.pose.lensSquare = 0.15;
  const pnt map = detectionMap(d);
  EXPECT_EQ(map.child("lensSquare").rFloat(), 0.15f);
  // 0.15 was stored as a float, so it reads back as 0.15f, not the double 0.15.
  EXPECT_EQ(detectionFromMap(map).pose.lensSquare, 0.15f);
  EXPECT_EQ(detectionPose(map).lensSquare, 0.15f);

  // NaN and infinity give the same range message as a plain out-of-range float, not a separate
  // one.
  const std::string outside = "\"detection\" has \"lensSquare\" outside -1..1";
  const struct {
    std::function<void(pnt&)> put;
    std::string message;
  } cases[] = {
      {[](pnt& m) { m.addFloat("lensSquare", 1.5f); }, outside},
      {[](pnt& m) { m.addFloat("lensSquare", -2); }, outside},
      {[](pnt& m) { m.addFloat("lensSquare", NAN); }, outside},
      {[](pnt& m) { m.addFloat("lensSquare", INFINITY); }, outside},
      {[](pnt& m) { m.addInt("lensSquare", 0); }, "\"detection\" has no float \"lensSquare\""},
      {[](pnt& m) { m.addDouble("lensSquare", 0.1); }, "\"detection\" has no float \"lensSquare\""},
  };
  for (const auto& c : cases) {
    pnt bad = detectionMap(sample());
    c.put(bad);
    EXPECT_EQ(thrown([&] { detectionFromMap(bad); }), c.message);
  }
}

// The division term likewise: absent where the lens has none (maps written
// before it existed read as a lens without one), read back where present,
// beside a square term too, and refused when it is no float, not finite or
// beyond any lens a detection may state.
TEST(Detection, TheDivisionTermIsWrittenOnlyWhereALensHasOne) {
  // An absent "lensDivision" reads as 0, so maps without the key load as a lens with no division
  // term.
  EXPECT_FALSE(detectionMap(sample()).has("lensDivision"));
  EXPECT_EQ(detectionFromMap(detectionMap(sample())).pose.lensDivision, 0);
  Detection d = sample();
  d.pose.lensDivision = -0.35;
  d.pose.lensSquare = 0.05;
  const pnt map = detectionMap(d);
  EXPECT_EQ(map.child("lensDivision").rFloat(), -0.35f);
  EXPECT_EQ(detectionFromMap(map).pose.lensDivision, -0.35f);
  EXPECT_EQ(detectionPose(map).lensDivision, -0.35f);
  EXPECT_EQ(detectionPose(map).lensSquare, 0.05f);

  // The allowed range is -0.6..0.3, so -0.7 and 0.5 lie just outside it on either side.
  const std::string outside = "\"detection\" has \"lensDivision\" outside -0.6..0.3";
  const struct {
    std::function<void(pnt&)> put;
    std::string message;
  } cases[] = {
      {[](pnt& m) { m.addFloat("lensDivision", -0.7f); }, outside},
      {[](pnt& m) { m.addFloat("lensDivision", 0.5f); }, outside},
      {[](pnt& m) { m.addFloat("lensDivision", NAN); }, outside},
      {[](pnt& m) { m.addFloat("lensDivision", -INFINITY); }, outside},
      {[](pnt& m) { m.addInt("lensDivision", 0); }, "\"detection\" has no float \"lensDivision\""},
      {[](pnt& m) { m.addDouble("lensDivision", -0.1); }, "\"detection\" has no float \"lensDivision\""},
  };
  for (const auto& c : cases) {
    pnt bad = detectionMap(sample());
    c.put(bad);
    EXPECT_EQ(thrown([&] { detectionFromMap(bad); }), c.message);
  }
}

// A board of another size keeps its corners in its own shape, and a map
// is read for the board it was made for.
TEST(Detection, TheCornersHaveTheBoardsShape) {
  // Nine columns by six rows, so the array becomes 2 x 9 x 6 instead of the default 2 x 12 x 7.
  const BoardSize board{9, 6};
  Detection d = sample();
  // Starts from an all-missing grid of this board's shape, so only one corner holds a real value.
  d.corners = missingGrid(board);
  d.corners[5][8] = {600.5f, 400.25f};
  const pnt map = detectionMap(d);
  const cArray& corners = map.child("resultOK").rCa();
  EXPECT_EQ(corners.nx, 2);
  EXPECT_EQ(corners.ny, 9);
  EXPECT_EQ(corners.nz, 6);
  // Flat index = 2 * (row * columns + column) = 2 * (5 * 9 + 8) = 106, the x of row 5, column 8.
  EXPECT_EQ(corners.as<float>()[2 * (5 * 9 + 8)], 600.5f);
  EXPECT_EQ(detectionFromMap(map, board).corners, d.corners);
  // detectionPose takes no board, so it reads the pose from a map of any corner shape.
  EXPECT_EQ(detectionPose(map).translateZ, detectionFromMap(map, board).pose.translateZ);
  // Without a board argument the default 12 x 7 shape is expected, so the 9 x 6 array is refused.
  EXPECT_EQ(thrown([&] { detectionFromMap(map); }), "\"resultOK\" is not a float 2 x 12 x 7 array");
  EXPECT_EQ(thrown([&] { detectionFromMap(detectionMap(sample()), board); }),
            "\"resultOK\" is not a float 2 x 9 x 6 array");
  EXPECT_EQ(thrown([] { detectionPose(pnt()); }), "\"detection\" is not a map");
}

// The lens and pose keys are checked before the corners, and those before
// "res" and "nres": a map missing several names the first of them.
TEST(Detection, TheFirstMissingKeyIsNamed) {
  pnt map = detectionMap(sample());
  // Removes keys from several groups at once, so the message shows which group is checked first.
  for (const char* key : {"nres", "res", "resultOK", "translateZ"}) map.remove(key);
  // translateZ is named even though nres and res are also missing: pose keys are checked before
  // the others.
  EXPECT_EQ(thrown([&] { detectionFromMap(map); }), "\"detection\" has no float \"translateZ\"");
  map.addFloat("translateZ", -20);
  // With the pose complete, the missing corner array is named next.
  EXPECT_EQ(thrown([&] { detectionFromMap(map); }), "\"detection\" has no \"resultOK\"");
  map.addArray("resultOK", cArray(tFloat, 2, 12, 7));
  // With corners present, "res" is named before "nres".
  EXPECT_EQ(thrown([&] { detectionFromMap(map); }), "\"detection\" has no float \"res\"");
}

}  // namespace

}  // namespace quorel
