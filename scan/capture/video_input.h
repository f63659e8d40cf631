#pragma once
// A video source opened through FFmpeg: a capture device, a lavfi source or
// a video file. Decodes the first video stream picture by picture and
// converts each picture to packed YUYV 4:2:2 at the size asked for (scaled
// when the source delivers another size). Owns every FFmpeg object it opens;
// destroying it closes the source.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace quorel {

// Where the camera is: FFmpeg input format (empty: guess from the file) and
// device or file name.
struct VideoSource {
  std::string format;
  std::string device;
  // "video4linux2" on "/dev/video0", unless QUOREL_CAPTURE_FORMAT and
  // QUOREL_CAPTURE_DEVICE say otherwise (an empty format means "guess").
  static VideoSource fromEnvironment();
};

class VideoInput {
 public:
  // Opens `source` asking for width x height (pixels) at 30000/1001 frames a
  // second, and prepares the decoder of its first video stream. Writes
  // "format ok all", "open ok", "stream ok" and the stream layout as it goes.
  // Raises, with nothing left open: "cannot open format" (unknown input
  // format), "cannot open cap file", "not enought stream info",
  // "videoStream==-1" (no video stream), "pCodec==NULL" (no decoder),
  // "avcodec_open(pCodecCtx, pCodec)<0", "pFrameRGB==NULL".
  VideoInput(const VideoSource& source, int32_t width, int32_t height);
  ~VideoInput();
  VideoInput(const VideoInput&) = delete;
  VideoInput& operator=(const VideoInput&) = delete;

  // Decodes the next picture of the video stream. False at the end of the
  // source or on a decoding error ("Error while decoding frame" on standard
  // error); the source stays at its end afterwards.
  bool nextPicture();
  // The last decoded picture as YUYV rows of width * 2 bytes, top row first,
  // width x height as given to the constructor. Raises "cannot convert the
  // camera picture" when FFmpeg cannot convert its pixel format or size.
  std::span<const uint8_t> pictureAsYuyv();

  // The source delivers its rows bottom-up (the Windows "vfwcap" device).
  bool bottomUp() const { return bottomUp_; }

 private:
  struct Owners;
  std::unique_ptr<Owners> owners_;
  int videoStream_ = -1;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool bottomUp_ = false;
  bool draining_ = false;  // the end of input was sent to the decoder
  bool finished_ = false;  // the decoder gives no more pictures
  std::vector<uint8_t> yuyv_;
};

}  // namespace quorel
