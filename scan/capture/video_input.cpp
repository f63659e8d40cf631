/*
 * Opens a camera or video source through FFmpeg and delivers its pictures at one fixed size in
 * YUYV. The constructor checks the size, opens the device asking for that size and rate, picks the
 * first video stream and opens its decoder. nextPicture then decodes one picture at a time into a
 * frame, which pictureAsYuyv scales and converts into an owned buffer. All FFmpeg objects live in
 * Owners, so they are freed on destruction or when the constructor raises partway through.
 */
#include "scan/capture/video_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <ostream>

#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/frame_size.h"

namespace quorel {

namespace {

constexpr const char* kDefaultFormat = "video4linux2";
constexpr const char* kDefaultDevice = "/dev/video0";
constexpr const char* kFrameRate = "30000/1001";  // NTSC camera rate
// The Windows capture device sends its rows bottom-up; no other source does.
constexpr const char* kBottomUpFormat = "vfwcap";

// FFmpeg's free functions take the pointer's address and null it; each deleter hands them its own
// local copy.
struct FormatCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFreer {
  void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
struct DictionaryFreer {
  void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

// A video file is outside input: no single FFmpeg allocation may be larger
// than this, whatever sizes the file claims (a 4K picture needs 16 MiB).
constexpr std::size_t kMaxMediaAllocation = std::size_t{256} << 20;

// Device registration and the process-wide allocation cap run once, even when inputs are opened
// from several threads.
void registerDevicesOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    avdevice_register_all();
    av_max_alloc(kMaxMediaAllocation);
  });
}

}  // namespace

// Members are destroyed in reverse order: scaler, packet and picture first, then the decoder
// before the format context.
struct VideoInput::Owners {
  std::unique_ptr<AVFormatContext, FormatCloser> format;
  std::unique_ptr<AVCodecContext, CodecFreer> codec;
  std::unique_ptr<AVFrame, FrameFreer> picture;
  std::unique_ptr<AVPacket, PacketFreer> packet;
  std::unique_ptr<SwsContext, ScalerFreer> scaler;
};

VideoSource VideoSource::fromEnvironment() {
  const char* format = std::getenv("QUOREL_CAPTURE_FORMAT");
  const char* device = std::getenv("QUOREL_CAPTURE_DEVICE");
  return {format != nullptr ? format : kDefaultFormat, device != nullptr ? device : kDefaultDevice};
}

VideoInput::VideoInput(const VideoSource& source, int32_t width, int32_t height)
    : owners_(std::make_unique<Owners>()), width_(width), height_(height) {
  // YUYV pairs pixels: the width must be even.
  // The sizes every later stage takes (frame_size.h), checked before a device opens.
  if (width < kMinFrameEdge || height < kMinFrameEdge || width > kMaxFrameEdge || height > kMaxFrameEdge ||
      width % 2 != 0) {
    raiseError("cannot open cap file: bad frame size %d x %d", width, height);
  }
  registerDevicesOnce();
  const AVInputFormat* inputFormat = nullptr;
  // An empty format leaves inputFormat null, and avformat_open_input then probes the device for
  // one.
  if (!source.format.empty()) {
    inputFormat = av_find_input_format(source.format.c_str());
    if (inputFormat == nullptr) raiseError("cannot open format");
  }
  diag() << "format ok all\n";

  AVDictionary* options = nullptr;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  av_dict_set(&options, "video_size", size.c_str(), 0);
  av_dict_set(&options, "framerate", kFrameRate, 0);
  std::unique_ptr<AVDictionary, DictionaryFreer> unusedOptions;
  AVFormatContext* opened = nullptr;
  const int openResult = avformat_open_input(&opened, source.device.c_str(), inputFormat, &options);
  unusedOptions.reset(options);  // what the input did not take; freed either way
  // On failure avformat_open_input has already freed the context and nulled opened, so nothing is
  // owned yet.
  if (openResult != 0) raiseError("cannot open cap file");
  // Ownership moves into owners_ before the next raise, so any later failure in the constructor
  // closes the input when owners_ is destroyed.
  owners_->format.reset(opened);
  diag() << "open ok\n";
  if (avformat_find_stream_info(opened, nullptr) < 0) raiseError("not enought stream info");
  diag() << "stream ok\n";
  av_dump_format(opened, 0, source.device.c_str(), 0);

  // Only a vfwcap source sets bottomUp_, which the capture step uses to flip rows.
  bottomUp_ = opened->iformat != nullptr && std::string_view(opened->iformat->name) == kBottomUpFormat;
  if (opened->nb_streams > 0) {
    std::cerr << " flormat::" << opened->streams[0]->codecpar->format << "\n";
    if (bottomUp_) std::cerr << " up::" << opened->iformat->name << "\n";
  }
  for (unsigned i = 0; i < opened->nb_streams; ++i) {
    if (opened->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      videoStream_ = static_cast<int>(i);
      break;
    }
  }
  if (videoStream_ < 0) raiseError("videoStream==-1");
  const AVCodecParameters* parameters = opened->streams[videoStream_]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  if (decoder == nullptr) raiseError("pCodec==NULL");
  owners_->codec.reset(avcodec_alloc_context3(decoder));
  if (owners_->codec == nullptr || avcodec_parameters_to_context(owners_->codec.get(), parameters) < 0 ||
      avcodec_open2(owners_->codec.get(), decoder, nullptr) < 0) {
    raiseError("avcodec_open(pCodecCtx, pCodec)<0");
  }
  owners_->picture.reset(av_frame_alloc());
  owners_->packet.reset(av_packet_alloc());
  if (owners_->picture == nullptr || owners_->packet == nullptr) raiseError("pFrameRGB==NULL");
  // Two bytes a pixel: 640 x 480 gives 614400 bytes.
  yuyv_.resize(static_cast<std::size_t>(width) * 2 * static_cast<std::size_t>(height));
}

VideoInput::~VideoInput() = default;

// Each call yields at most one picture, which stays in owners_->picture until the next call. A
// packet is read only when the decoder answers EAGAIN. At end of input a null packet starts
// draining, after which EAGAIN also ends the loop. Once finished_ is set, every later call returns
// false without touching FFmpeg.
bool VideoInput::nextPicture() {
  AVCodecContext* codec = owners_->codec.get();
  AVPacket* packet = owners_->packet.get();
  while (!finished_) {
    const int received = avcodec_receive_frame(codec, owners_->picture.get());
    if (received == 0) return true;
    if (received != AVERROR(EAGAIN)) {
      // AVERROR_EOF is the normal end after draining; only other codes are reported.
      if (received != AVERROR_EOF) std::cerr << "Error while decoding frame\n";
      break;
    }
    if (draining_) break;
    if (av_read_frame(owners_->format.get(), packet) < 0) {
      // End of input: let the decoder give out the pictures it still holds.
      avcodec_send_packet(codec, nullptr);
      draining_ = true;
      continue;
    }
    const bool ours = packet->stream_index == videoStream_;
    const int sent = ours ? avcodec_send_packet(codec, packet) : 0;
    // Packets of other streams go unsent, and every packet is unreferenced so that the next read
    // can refill it.
    av_packet_unref(packet);
    if (sent < 0) {
      std::cerr << "Error while decoding frame\n";
      break;
    }
  }
  finished_ = true;
  return false;
}

// Before any picture is decoded, the frame's size is 0 and this raises. The returned span views
// yuyv_, which the next call overwrites.
std::span<const uint8_t> VideoInput::pictureAsYuyv() {
  const AVFrame* picture = owners_->picture.get();
  const auto format = static_cast<AVPixelFormat>(picture->format);
  if (picture->width <= 0 || picture->height <= 0) raiseError("cannot convert the camera picture");
  // A cached scaler is made anew only when the picture's size or format changes.
  SwsContext* scaler = sws_getCachedContext(owners_->scaler.release(), picture->width, picture->height, format, width_,
                                            height_, AV_PIX_FMT_YUYV422, SWS_BICUBIC, nullptr, nullptr, nullptr);
  owners_->scaler.reset(scaler);
  if (scaler == nullptr) raiseError("cannot convert the camera picture");
  uint8_t* planes[4] = {yuyv_.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {width_ * 2, 0, 0, 0};
  // sws_scale returns the number of output rows written, which must be the full height_.
  if (sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, planes, strides) != height_) {
    raiseError("cannot convert the camera picture");
  }
  return yuyv_;
}

}  // namespace quorel
