#include "scan/capture/frame_ppm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

#include "support/temp_dir.h"

namespace quorel {

namespace {

struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// A width x height picture of `format` whose byte at (row y, byte x) is
// y * 16 + x; rows padded by FFmpeg's own stride.
FramePtr picture(int width, int height, AVPixelFormat format) {
  FramePtr frame(av_frame_alloc());
  frame->format = format;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 32) < 0) throw "av_frame_get_buffer failed";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < frame->linesize[0]; ++x)
      frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(y * 16 + x);
  return frame;
}

// The PPM of the top-left width x height pixels of such a picture.
std::string expectedPpm(int width, int height) {
  std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) ppm.push_back(static_cast<char>(y * 16 + x));
  return ppm;
}

}  // namespace

TEST(FramePpmTest, WritesTheRowsWithoutTheStridePadding) {
  TempDir dir;
  const FramePtr frame = picture(3, 2, AV_PIX_FMT_RGB24);
  ASSERT_GT(frame->linesize[0], 9);  // the stride pads the rows
  ASSERT_TRUE(saveFramePPM(*frame, 3, 2, 7, dir.path()));
  EXPECT_EQ(readWholeFile(dir.file("frame7.ppm")), expectedPpm(3, 2));
  // A smaller request takes the top-left part.
  ASSERT_TRUE(saveFramePPM(*frame, 2, 1, 8, dir.path()));
  EXPECT_EQ(readWholeFile(dir.file("frame8.ppm")), expectedPpm(2, 1));
}

TEST(FramePpmTest, RefusesWhatItCannotReadAndKeepsTheOldFile) {
  TempDir dir;
  writeWholeFile(dir.file("frame1.ppm"), "old");
  const FramePtr rgb = picture(4, 3, AV_PIX_FMT_RGB24);
  const FramePtr yuyv = picture(4, 3, AV_PIX_FMT_YUYV422);  // 2 bytes a pixel
  EXPECT_FALSE(saveFramePPM(*rgb, 5, 3, 1, dir.path()));    // wider than the picture
  EXPECT_FALSE(saveFramePPM(*rgb, 4, 4, 1, dir.path()));    // taller
  EXPECT_FALSE(saveFramePPM(*rgb, 0, 3, 1, dir.path()));
  EXPECT_FALSE(saveFramePPM(*rgb, 4, -1, 1, dir.path()));
  EXPECT_FALSE(saveFramePPM(*yuyv, 4, 3, 1, dir.path()));
  EXPECT_FALSE(saveFramePPM(*rgb, 4, 3, 1, dir.path() / "missing"));
  EXPECT_EQ(readWholeFile(dir.file("frame1.ppm")), "old");
  EXPECT_EQ(dir.entryCount(), 1u);
}

}  // namespace quorel
