#pragma once
// Decoding a JPEG (libjpeg) for tests that check a saved texture or read a
// photograph.

#include <jpeglib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorel {

struct JpegImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // height rows of width R, G, B
};

// The image in `bytes`; libjpeg's error handler ends the test program on a
// damaged file, which fails the test loudly.
inline JpegImage decodeJpeg(const std::string& bytes) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;  // a grey JPEG too: rows of three bytes a pixel
  jpeg_start_decompress(&info);
  JpegImage img{static_cast<int>(info.output_width), static_cast<int>(info.output_height), {}};
  img.rgb.resize(static_cast<std::size_t>(img.width) * img.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = img.rgb.data() + static_cast<std::size_t>(info.output_scanline) * img.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return img;
}

}  // namespace quorel
