/*
 * Checks byte for byte what the cImage save functions write: the PGM header and how values are
 * scaled or shifted into 0 .. 32000, rounding and holding to big-endian 16-bit, little-endian
 * 32-bit floats, and six-digit text. It also checks that saving an image without data, or saving
 * to a path that cannot be written, returns false without touching an existing file or leaving a
 * temporary one. Each test saves into a TempDir and reads the whole file back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "detect/image.h"
#include "support/temp_dir.h"

namespace quorel {

namespace {

// A 1 x n image built from the values' data, so one row of numbers becomes one image row.
template <class T>
cImage<T> rowOf(const std::vector<T>& values) {
  return cImage<T>(1, static_cast<int32_t>(values.size()), values.data());
}

// Expected binary content as a string, to compare directly with readWholeFile.
std::string bytes(std::initializer_list<unsigned char> list) { return {list.begin(), list.end()}; }

}  // namespace

TEST(ImageFilesTest, PgmHeaderAndValues) {
  TempDir dir;
  const std::string path = dir.file("image.pgm");
  const auto pgm = [&path](const auto& image, bool scale) {
    EXPECT_TRUE(image.savePGM(path, scale));
    return readWholeFile(path);
  };
  // The path follows "#" on the second line, then width 3, height 1 and maximum 32000; for -10, 6,
  // 54 the range is 64, so 6 maps to 16 / 64 x 32000 = 8000.
  const std::string header = "P2\n# " + path + "\n3 1\n32000\n";
  // The minimum goes to 0 and the maximum to exactly 32000.
  EXPECT_EQ(pgm(rowOf<float>({0, 32, 64}), true), header + " 0  16000  32000 ");
  // Integer images with a range below 32000 scale too (no integer step of 0).
  EXPECT_EQ(pgm(rowOf<int>({-10, 6, 54}), true), header + " 0  8000  32000 ");
  // A flat image has no range: 0, not a division by zero.
  EXPECT_EQ(pgm(rowOf<int>({5, 5, 5}), true), header + " 0  0  0 ");
  EXPECT_EQ(pgm(rowOf<float>({2, 2, 2}), true), header + " 0  0  0 ");
  // Unscaled: shifted by 16000 and held to the header's 0 .. 32000.
  EXPECT_EQ(pgm(rowOf<float>({-16000, 0.9f, 20000}), false), header + " 0  16000  32000 ");
  // -32768 + 16000 and 32767 + 16000 fall outside the range and are held to 0 and 32000, while 100
  // becomes 16100; above, 0.9 gave 16000, so the fraction is dropped, not rounded.
  EXPECT_EQ(pgm(rowOf<short>({-32768, 100, 32767}), false), header + " 0  16100  32000 ");
  // NaN is written as 0, and the other values take the plain 16000 shift.
  EXPECT_EQ(pgm(rowOf<float>({std::nanf(""), 1, 2}), false), header + " 0  16001  16002 ");
}

TEST(ImageFilesTest, ALineBreakInTheNameCannotBreakThePgmHeader) {
  TempDir dir;
  const std::string path = dir.file("two\nlines.pgm");
  ASSERT_TRUE(rowOf<int>({1}).savePGM(path, false));
  // The newline in the name becomes a space in the header comment, which keeps the header at four
  // lines; the value 1 unscaled gives 16001.
  EXPECT_EQ(readWholeFile(path), "P2\n# " + dir.file("two lines.pgm") + "\n1 1\n32000\n 16001 ");
}

TEST(ImageFilesTest, Raw16IsRoundedHalfUpBigEndianAndHeldToSixteenBits) {
  TempDir dir;
  const std::string path = dir.file("image.raw");
  const float inf = std::numeric_limits<float>::infinity();
  // -1 gives FFFF and 258 gives 01 02, high byte first; 0.5 rounds up to 1 and -0.5 up to 0; 1e9
  // and -inf are held to 7FFF and 8000, the signed 16-bit limits; NaN gives 0.
  ASSERT_TRUE(rowOf<float>({-1, 258, 0.5f, -0.5f, 1e9f, -inf, std::nanf("")}).saveRaw16(path));
  EXPECT_EQ(readWholeFile(path),
            bytes({0xFF, 0xFF, 0x01, 0x02, 0x00, 0x01, 0x00, 0x00, 0x7F, 0xFF, 0x80, 0x00, 0x00, 0x00}));
  // An unsigned 65535 is also held to 7FFF.
  ASSERT_TRUE(rowOf<unsigned short>({65535, 2}).saveRaw16(path));
  EXPECT_EQ(readWholeFile(path), bytes({0x7F, 0xFF, 0x00, 0x02}));
}

TEST(ImageFilesTest, Raw32IsLittleEndianFloat) {
  TempDir dir;
  const std::string path = dir.file("image.raw");
  ASSERT_TRUE(rowOf<int>({1, -2}).saveRaw32(path));
  // 1.0f is 3F800000 and -2.0f is C0000000, written least significant byte first.
  EXPECT_EQ(readWholeFile(path), bytes({0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}));
}

TEST(ImageFilesTest, TextHasOneLinePerRowInSixSignificantDigits) {
  TempDir dir;
  const std::string path = dir.file("image.txt");
  const float values[4] = {1.5f, 1.0f / 3, 1e8f, -2};
  ASSERT_TRUE(cImage<float>(2, 2, values).saveText(path));
  // Each value is followed by a space; 1e8 takes the exponent form at six significant digits.
  EXPECT_EQ(readWholeFile(path), "1.5 0.333333 \n1e+08 -2 \n");
  // 16-bit elements are numbers, not characters.
  ASSERT_TRUE(rowOf<unsigned short>({65535, 7}).saveText(path));
  EXPECT_EQ(readWholeFile(path), "65535 7 \n");
}

TEST(ImageFilesTest, NothingIsWrittenWithoutDataAndAFailedSaveReportsIt) {
  TempDir dir;
  const std::string kept = dir.file("kept");
  // An existing file that every save of the empty image must leave as it is.
  writeWholeFile(kept, "old");
  const cImage<float> empty;
  EXPECT_FALSE(empty.savePGM(kept, true));
  EXPECT_FALSE(empty.saveText(kept));
  EXPECT_FALSE(empty.saveRaw32(kept));
  EXPECT_FALSE(empty.saveRaw16(kept));
  EXPECT_EQ(readWholeFile(kept), "old");

  const cImage<float> image = rowOf<float>({1, 2});
  // A save into a folder that does not exist fails.
  EXPECT_FALSE(image.saveRaw16(dir.file("missing/folder/image.raw")));
  // A directory in the way: the save fails and leaves no temporary file.
  std::filesystem::create_directory(dir.file("taken"));
  EXPECT_FALSE(image.saveText(dir.file("taken")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken")));
  // Only kept and the taken directory remain, so the failed save left nothing behind.
  EXPECT_EQ(dir.entryCount(), 2u);
}

}  // namespace quorel
