/*
 * Encodes 8-bit grey, grey-alpha, RGB or RGBA pixels as a PNG in memory, without compression. Each
 * row gets a filter byte of 0, and the rows are wrapped in a zlib stream of stored deflate blocks.
 * The result is emitted as IHDR, IDAT and IEND chunks, each with a length and a CRC. savePng
 * writes the encoded bytes through AtomicFile and commits only after the whole write.
 */
#include "quorel/png_writer.h"

#include <algorithm>
#include <array>

#include "quorel/atomic_file.h"
#include "quorel/error.h"

namespace quorel {

namespace {

// Largest payload of one stored deflate block.
constexpr std::size_t kStoredBlockMax = 65535;

uint32_t crc32(std::span<const uint8_t> bytes) {
  // The table is built once on first use from the reflected CRC-32 polynomial that PNG uses.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (const uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

uint32_t adler32(std::span<const uint8_t> bytes) {
  uint32_t a = 1, b = 0;
  for (const uint8_t byte : bytes) {
    // Reducing modulo 65521 after every byte keeps a and b below 65521, so neither can overflow.
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void putBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char (&kind)[5], std::span<const uint8_t> data) {
  putBigEndian32(out, static_cast<uint32_t>(data.size()));
  const std::size_t typeStart = out.size();
  out.insert(out.end(), kind, kind + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the four type bytes and the data, not the length field.
  putBigEndian32(out, crc32(std::span(out).subspan(typeStart)));
}

std::vector<uint8_t> zlibStored(std::span<const uint8_t> raw) {
  // 0x7801 is 30721 = 31 × 991, a header for deflate with a 32K window whose check bits make it a
  // multiple of 31.
  std::vector<uint8_t> out{0x78, 0x01};
  std::size_t offset = 0;
  // A do-while loop so that empty input still yields one final block of length 0; 70000 bytes give
  // a 65535-byte block, then a final 4465-byte one.
  do {
    const std::size_t length = std::min(kStoredBlockMax, raw.size() - offset);
    const bool last = offset + length == raw.size();
    // The first byte sets the final-block bit with block type 0 (stored); the length follows
    // little-endian, then its ones' complement.
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(~length));
    out.push_back(static_cast<uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
               raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
    offset += length;
  } while (offset < raw.size());
  putBigEndian32(out, adler32(raw));
  return out;
}

}  // namespace

std::vector<uint8_t> encodePng(int32_t width, int32_t height, int32_t channels, std::span<const uint8_t> pixels) {
  // Indexed by channel count: 1 is grey (0), 2 is grey with alpha (4), 3 is RGB (2) and 4 is RGBA
  // (6); index 0 is never used.
  static constexpr std::array<uint8_t, 5> kColourType{0, 0, 4, 2, 6};  // by channel count
  // The pixel span must hold exactly width × height × channels bytes, and each side must lie in 1
  // to 1 << 24.
  const bool valid = width > 0 && height > 0 && channels >= 1 && channels <= 4 && width <= (1 << 24) &&
                     height <= (1 << 24) &&
                     pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                          static_cast<std::size_t>(channels);
  if (!valid) raiseError("PNG: bad image %d x %d x %d", width, height, channels);

  const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  std::vector<uint8_t> filtered;
  // Each row grows by its filter byte; a 3 by 2 RGB image has 9-byte rows and 20 filtered bytes.
  filtered.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
  for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
    filtered.push_back(0);  // filter type "none"
    const auto rowPixels = pixels.subspan(row * rowBytes, rowBytes);
    filtered.insert(filtered.end(), rowPixels.begin(), rowPixels.end());
  }

  std::vector<uint8_t> header;
  putBigEndian32(header, static_cast<uint32_t>(width));
  putBigEndian32(header, static_cast<uint32_t>(height));
  // Bit depth 8, the colour type, then compression, filter and interlace methods all 0.
  header.insert(header.end(), {8, kColourType[static_cast<std::size_t>(channels)], 0, 0, 0});

  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", zlibStored(filtered));
  putChunk(png, "IEND", {});
  return png;
}

void savePng(const std::string& path, int32_t width, int32_t height, int32_t channels,
             std::span<const uint8_t> pixels) {
  const std::vector<uint8_t> png = encodePng(width, height, channels, pixels);
  // A throw from encodePng or write happens before commit, so commit is reached only after every
  // byte is written.
  AtomicFile file(path);
  file.write(png.data(), png.size());
  file.commit();
}

}  // namespace quorel
