#pragma once
// A decoded camera picture saved as a binary PPM, for looking at what the
// camera delivered.

#include <filesystem>

struct AVFrame;

namespace quorel {

// Writes "frame<index>.ppm" in `folder` (the working directory when empty):
// "P6\n<width> <height>\n255\n", then `height` rows of width * 3 bytes taken
// from the picture's first plane at its row stride (the picture's top-left
// width x height pixels). Returns whether the file now holds them; false,
// with no file made and an older file of that name kept, when the picture is
// not packed RGB (3 bytes a pixel), is smaller than width x height, the size
// is not positive, or writing fails.
bool saveFramePPM(const AVFrame& picture, int width, int height, int index, const std::filesystem::path& folder = {});

}  // namespace quorel
