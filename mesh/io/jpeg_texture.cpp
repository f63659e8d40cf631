/*
 * Converts between float texture images and JPEG bytes with libjpeg. encodeJpeg checks the size,
 * then compress turns each row of floats into RGB bytes through sampleByte and collects the output
 * in a memory buffer; writeJpeg saves those bytes through AtomicFile. readJpegTexture runs
 * decompress, which fills an RGBA float image with alpha 1 and refuses a side above
 * kMostTextureSide. libjpeg errors leave through onJpegError's longjmp, carrying the message in an
 * ErrorTrap back to the function that raises.
 */
#include "mesh/io/jpeg_texture.h"

#include <jpeglib.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "quorel/atomic_file.h"
#include "quorel/error.h"
#include "quorel/numbers.h"

namespace quorel {

namespace {

// libjpeg's largest image side.
constexpr int kMaxJpegSide = 65500;

// manager must stay the first member: libjpeg hands back only a pointer to it, and onJpegError
// casts that pointer to the whole trap.
struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Stands in for libjpeg's default error_exit, which would end the process; it formats the message
// into the trap and jumps back to the setjmp in compress or decompress.
void onJpegError(j_common_ptr info) {
  auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
  (*info->err->format_message)(info, trap->message);
  std::longjmp(trap->jump, 1);
}

// Fills row r of the RGB buffer from the float image.
void fillRow(std::vector<uint8_t>& row, int r, int width, bool rgba, const float* pixels) {
  for (int i = 0; i < width; ++i) {
    // Row-major pixel index. An RGBA image has 4 floats per pixel and its alpha is dropped; a
    // one-channel image repeats its value in R, G and B.
    const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(i);
    for (int c = 0; c < 3; ++c)
      row[3 * static_cast<std::size_t>(i) + c] = sampleByte(rgba ? pixels[4 * at + c] : pixels[at]);
  }
}

// Only C objects live across the setjmp: a libjpeg error jumps back here,
// the compressor is destroyed and the caller raises with the message.
bool compress(jpeg_compress_struct& info, ErrorTrap& trap, int quality, int width, int height, bool rgba,
              const float* pixels, std::vector<uint8_t>& row, unsigned char** out, unsigned long* size) {
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = onJpegError;
  // setjmp returns again, non-zero, when onJpegError jumps; the compressor is destroyed here and
  // the caller frees whatever buffer the memory destination set.
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (int r = 0; r < height; ++r) {
    fillRow(row, r, width, rgba, pixels);
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

// As compress: only C objects live across the setjmp.
bool decompress(jpeg_decompress_struct& info, ErrorTrap& trap, const std::string& bytes, TextureImage& image,
                std::vector<uint8_t>& row) {
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = onJpegError;
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Asks for RGB whatever the file's colour space is; jpeg_calc_output_dimensions gives the size
  // before any pixel is decoded, so an oversized image is refused before its floats are allocated.
  info.out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(&info);
  image.width = static_cast<int>(info.output_width);
  image.height = static_cast<int>(info.output_height);
  if (image.width > kMostTextureSide || image.height > kMostTextureSide) {
    // Starts with "texture of", which readJpegTexture looks for so that it raises this message
    // without the "JPEG:" prefix.
    std::snprintf(trap.message, sizeof trap.message, "texture of %d x %d pixels is larger than %d a side", image.width,
                  image.height, kMostTextureSide);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  row.resize(3 * static_cast<std::size_t>(image.width));
  // Every float starts at 1, so alpha stays 1; the loop writes only R, G and B, as byte / 255 in
  // 0..1.
  image.rgba.assign(4 * static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 1.0f);
  while (info.output_scanline < info.output_height) {
    const std::size_t r = info.output_scanline;
    JSAMPROW line = row.data();
    jpeg_read_scanlines(&info, &line, 1);
    float* out = image.rgba.data() + 4 * r * static_cast<std::size_t>(image.width);
    for (std::size_t i = 0; i < static_cast<std::size_t>(image.width); ++i)
      for (std::size_t c = 0; c < 3; ++c) out[4 * i + c] = static_cast<float>(row[3 * i + c]) / 255.0f;
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

TextureImage readJpegTexture(const std::string& bytes) {
  jpeg_decompress_struct info{};
  ErrorTrap trap{};
  TextureImage image;
  std::vector<uint8_t> row;
  if (decompress(info, trap, bytes, image, row)) return image;
  if (std::string_view(trap.message).starts_with("texture of")) raiseError("%s", trap.message);
  raiseError("JPEG: %s", trap.message);
}

// Maps 0..1 to 0..255 by truncation: 0.5 gives 127.5, which becomes 127. Zero, negatives and NaN
// give 0, and values of 1 or more give 255.
uint8_t sampleByte(float s) {
  const float v = s * 255.0f;
  if (!(v > 0.0f)) return 0;  // also NaN
  return v >= 255.0f ? 255 : static_cast<uint8_t>(v);
}

std::string encodeJpeg(int quality, int width, int height, bool rgba, const float* pixels) {
  // A zero or negative side is refused before libjpeg sees it, and kMaxJpegSide is libjpeg's own
  // upper bound.
  if (width <= 0 || height <= 0 || width > kMaxJpegSide || height > kMaxJpegSide) {
    raiseError("texture of %d x %d pixels cannot be written as JPEG", width, height);
  }
  std::vector<uint8_t> row(3 * static_cast<std::size_t>(width));
  jpeg_compress_struct info{};
  ErrorTrap trap{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = compress(info, trap, quality, width, height, rgba, pixels, row, &buffer, &size);
  // The bytes are copied before the free, and the free runs on failure too, since libjpeg's memory
  // destination may already have allocated the buffer.
  std::string bytes = ok ? std::string(reinterpret_cast<const char*>(buffer), size) : std::string();
  std::free(buffer);
  if (!ok) raiseError("JPEG: %s", trap.message);
  return bytes;
}

void writeJpeg(const char* path, int quality, int width, int height, bool rgba, const float* pixels) {
  const std::string bytes = encodeJpeg(quality, width, height, rgba, pixels);
  AtomicFile file(path);
  file.write(bytes.data(), bytes.size());
  file.commit();
}

float angleDistance(float a, float b) {
  // std::remainder by 2π brings a - b into -π..π. Example: a = 3, b = -3 gives 6 - 2π ≈ -0.283, so
  // the distance is 0.283. An infinite or NaN input gives NaN, which is returned as it is.
  float c = std::remainder(a - b, static_cast<float>(2.0 * kPi));  // into -pi..pi without a loop
  if (!std::isfinite(c)) return c;
  return std::fabs(c);
}

}  // namespace quorel
