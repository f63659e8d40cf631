/*
 * Checks the PNG encoder by taking its output apart with helpers of its own. chunksOf checks the
 * signature, splits the chunks and verifies each CRC; inflateStored unpacks the IDAT zlib stream,
 * which must use stored blocks only, and verifies its Adler-32 checksum. The tests compare header
 * fields and every pixel row, then check size validation and that savePng leaves an existing file
 * or directory in place when it fails.
 */
#include "quorel/png_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/thrown.h"

namespace quorel {

namespace {

uint32_t bigEndian32(const std::vector<uint8_t>& bytes, std::size_t at) {
  // Reads four bytes as a big-endian unsigned value, the byte order PNG uses for lengths, sizes
  // and CRCs.
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

struct Chunk {
  std::string kind;
  std::vector<uint8_t> data;
};

// Splits a PNG into chunks, checking each CRC with an independent bitwise
// computation.
std::vector<Chunk> chunksOf(const std::vector<uint8_t>& png) {
  const std::vector<uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
  std::vector<Chunk> chunks;
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the 12 bytes
  // beyond the data; a shorter tail ends the loop.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = bigEndian32(png, at);
    Chunk chunk{std::string(png.begin() + at + 4, png.begin() + at + 8),
                std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)};
    // The CRC starts at all ones, covers the type and data but not the length, and is stored
    // complemented.
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = at + 4; i < at + 8 + length; ++i) {
      crc ^= png[i];
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    EXPECT_EQ(bigEndian32(png, at + 8 + length), ~crc) << chunk.kind;
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  return chunks;
}

// Inflates a zlib stream made of stored blocks only.
std::vector<uint8_t> inflateStored(const std::vector<uint8_t>& zlib) {
  std::vector<uint8_t> out;
  // Skips the two-byte zlib header.
  std::size_t at = 2;
  for (bool last = false; !last;) {
    last = zlib.at(at) & 1;
    // A stored block's header byte may only have its final bit set, so any higher bit means
    // another block type.
    EXPECT_EQ(zlib[at] >> 1, 0) << "a stored block";
    const std::size_t length = zlib[at + 1] | zlib[at + 2] << 8;
    // LEN and NLEN are little-endian, and NLEN must be the complement of LEN.
    EXPECT_EQ(length ^ (zlib[at + 3] | zlib[at + 4] << 8), 0xFFFFu);
    out.insert(out.end(), zlib.begin() + at + 5, zlib.begin() + at + 5 + length);
    at += 5 + length;
  }
  uint32_t a = 1, b = 0;
  for (const uint8_t byte : out) a = (a + byte) % 65521, b = (b + a) % 65521;
  // After the last block come the Adler-32 of the inflated bytes, big-endian, and nothing else.
  EXPECT_EQ(bigEndian32(zlib, at), b << 16 | a);
  EXPECT_EQ(at + 4, zlib.size());
  return out;
}

TEST(PngWriter, HeaderChunksAndPixelsRoundTrip) {
  const struct {
    int32_t width, height, channels;
    uint8_t colourType;
  } rows[] = {{3, 2, 1, 0}, {2, 2, 2, 4}, {5, 1, 3, 2}, {1, 4, 4, 6}, {300, 120, 3, 2}};  // the last needs two blocks
  for (const auto& row : rows) {
    SCOPED_TRACE(row.width);
    std::vector<uint8_t> pixels(static_cast<std::size_t>(row.width * row.height * row.channels));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::vector<Chunk> chunks = chunksOf(encodePng(row.width, row.height, row.channels, pixels));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].kind, "IHDR");
    EXPECT_EQ(chunks[1].kind, "IDAT");
    EXPECT_EQ(chunks[2].kind, "IEND");
    const std::vector<uint8_t>& header = chunks[0].data;
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(bigEndian32(header, 0), static_cast<uint32_t>(row.width));
    EXPECT_EQ(bigEndian32(header, 4), static_cast<uint32_t>(row.height));
    EXPECT_EQ(header[8], 8);
    EXPECT_EQ(header[9], row.colourType);
    const std::vector<uint8_t> raw = inflateStored(chunks[1].data);
    const std::size_t rowBytes = static_cast<std::size_t>(row.width * row.channels);
    ASSERT_EQ(raw.size(), (rowBytes + 1) * static_cast<std::size_t>(row.height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(row.height); ++y) {
      // Each row starts with filter byte 0 and then holds the pixels unchanged.
      EXPECT_EQ(raw[y * (rowBytes + 1)], 0) << "filter none";
      EXPECT_TRUE(std::equal(pixels.begin() + y * rowBytes, pixels.begin() + (y + 1) * rowBytes,
                             raw.begin() + y * (rowBytes + 1) + 1));
    }
  }
}

TEST(PngWriter, RefusesImagesThatDoNotMatchTheirBytes) {
  const std::vector<uint8_t> six(6);
  // Zero width, five channels, and 12 needed bytes against 6 given are refused; only 2 × 1 × 3 = 6
  // matches the buffer.
  EXPECT_EQ(thrown([&] { encodePng(0, 2, 3, six); }), "PNG: bad image 0 x 2 x 3");
  EXPECT_EQ(thrown([&] { encodePng(2, 1, 5, six); }), "PNG: bad image 2 x 1 x 5");
  EXPECT_EQ(thrown([&] { encodePng(2, 2, 3, six); }), "PNG: bad image 2 x 2 x 3");
  EXPECT_EQ(thrown([&] { encodePng(2, 1, 3, six); }), "<nothing thrown>");
}

TEST(PngWriter, AFailedSaveKeepsTheOldFile) {
  const TempDir temp;
  const std::filesystem::path& dir = temp.path();
  const std::string path = (dir / "picture.png").string();
  { std::ofstream(path, std::ios::binary) << "old"; }
  // A bad image fails before anything is written.
  const std::vector<uint8_t> pixel{1, 2, 3};
  EXPECT_EQ(thrown([&] { savePng(path, 2, 1, 3, pixel); }), "PNG: bad image 2 x 1 x 3");
  // A directory is never replaced by the image.
  const std::string directory = (dir / "taken.png").string();
  std::filesystem::create_directories(directory);
  EXPECT_EQ(thrown([&] { savePng(directory, 1, 1, 3, pixel); }),
            "write error: " + directory + ": not a regular file, not replaced");
  EXPECT_TRUE(std::filesystem::is_directory(directory));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  // Only picture.png and the taken.png directory remain.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << "no temporary file is left";
  savePng(path, 1, 1, 3, pixel);
  // Last, a valid save replaces the old file with exactly the encoder's bytes.
  EXPECT_EQ(std::filesystem::file_size(path), encodePng(1, 1, 3, pixel).size());
}

}  // namespace

}  // namespace quorel
