#include "scan/capture/frame_ppm.h"

#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "quorel/atomic_file.h"

namespace quorel {

bool saveFramePPM(const AVFrame& picture, int width, int height, int index, const std::filesystem::path& folder) {
  // Rows are read at the picture's stride: the request must lie inside it.
  constexpr int kBytesPerPixel = 3;
  if (picture.format != AV_PIX_FMT_RGB24 || picture.data[0] == nullptr || width <= 0 || height <= 0 ||
      width > picture.width || height > picture.height || picture.linesize[0] < width * kBytesPerPixel)
    return false;
  const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  try {
    AtomicFile file((folder / ("frame" + std::to_string(index) + ".ppm")).string());
    file.write(header.data(), header.size());
    for (int y = 0; y < height; ++y)
      file.write(picture.data[0] + static_cast<std::ptrdiff_t>(y) * picture.linesize[0],
                 static_cast<std::size_t>(width) * kBytesPerPixel);
    file.commit();
    return true;
  } catch (const char*) {
    return false;  // AtomicFile left any older file as it was
  }
}

}  // namespace quorel
