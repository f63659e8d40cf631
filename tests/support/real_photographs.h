#pragma once
// Real camera photographs of a printed 9 x 6 board (Debian's opencv-doc,
// left01.jpg .. right14.jpg) and OpenCV's sub-pixel corners of each, stored
// in tests/data/real_boards/corners.txt (make_corners.py made them): the
// real-photograph test and bench_detect read them from here.

#include <jpeglib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "detect/board_size.h"
#include "quorel/chain.h"
#include "support/jpeg_image.h"

namespace quorel {

namespace real_photographs {

inline const std::filesystem::path kFolder = "/usr/share/doc/opencv-doc/examples/data";
inline constexpr BoardSize kBoard{9, 6};

struct Reference {
  std::string name;                 // the file in kFolder
  std::vector<Imath::V2f> corners;  // OpenCV's; empty when its finder found no board
};

// The photographs of the reference file at `path`, in its order.
inline std::vector<Reference> references(const std::string& path) {
  std::ifstream in(path);
  std::vector<Reference> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Reference r;
    words >> r.name;
    float x, y;
    while (words >> x >> y) r.corners.push_back({x, y});
    out.push_back(r);
  }
  return out;
}

// The photograph's file, or "" when it is missing.
inline std::string photographFile(const Reference& r) {
  const std::filesystem::path path = kFolder / r.name;
  return std::filesystem::exists(path) ? path.string() : "";
}

// The stream header of a photograph's size.
inline pnt headerOf(const JpegImage& image) {
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", image.width);
  header.addInt("dataY", image.height);
  return header;
}

// The photograph as a frame message of luma + 32768 samples (BT.601 weights).
inline pnt frameOf(const JpegImage& image) {
  cArray samples(tUshort, image.width, image.height, 1);
  uint16_t* out = samples.as<uint16_t>();
  for (int64_t i = 0; i < samples.count(); ++i) {
    const uint8_t* rgb = &image.rgb[3 * static_cast<std::size_t>(i)];
    const int luma = (77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2] + 128) >> 8;
    out[i] = static_cast<uint16_t>(luma + 32768);
  }
  pnt frame = makeMessage(DataMessage);
  frame.addArray("data", samples);
  return frame;
}

// The decoded photograph at `file`.
inline JpegImage readPhotograph(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return decodeJpeg({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

}  // namespace real_photographs

}  // namespace quorel
