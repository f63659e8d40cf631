// FFmpeg, which the capture step reads videos with, takes the synthetic
// .y4m as 4:2:0 video at the camera's rate and decodes the very luma that
// was rendered.

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>

#include "support/temp_dir.h"
#include "tools/synth/scan_files.h"

namespace quorel {

namespace synth {
namespace {

// FFmpeg's close and free calls take a pointer to the pointer so that they can null it, while
// unique_ptr hands its deleter a plain pointer. Each deleter passes the address of its own copy,
// which lets the wrappers below release the contexts on every ASSERT exit.
struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Renders two 160x120 frames of a sphere to a .y4m file, opens the file with libavformat, checks
// the stream's size, pixel format and rate, then decodes every packet and compares each frame's
// luma plane byte for byte with renderScanFrame for the same frame index.
TEST(Y4mDecode, FfmpegReadsTheRenderedFrames) {
  TempDir dir;
  SynthScan job;
  job.scan.frames = 2;
  job.scan.width = 160;
  job.scan.height = 120;
  job.object.kind = ObjectKind::Sphere;
  job.render.supersample = 1;
  const std::string path = dir.file("scan.y4m");
  writeVideo(job, path, dir.file("scan.truth.ns"));

  // avformat_open_input allocates the context into a pointer that must start out null, and it
  // frees the context itself on failure, so the wrapper takes ownership only after success.
  AVFormatContext* raw = nullptr;
  ASSERT_EQ(avformat_open_input(&raw, path.c_str(), nullptr, nullptr), 0);
  std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
  ASSERT_GE(avformat_find_stream_info(format.get(), nullptr), 0);
  ASSERT_EQ(format->nb_streams, 1u);
  const AVStream* stream = format->streams[0];
  const AVCodecParameters* par = stream->codecpar;
  EXPECT_EQ(par->width, 160);
  EXPECT_EQ(par->height, 120);
  EXPECT_TRUE(par->format == AV_PIX_FMT_YUVJ420P || par->format == AV_PIX_FMT_YUV420P) << par->format;
  // Compares num/den with 30000/1001 by cross-multiplying, which avoids a float comparison: for a
  // rate of 30000/1001, 30000*1001 equals 1001*30000.
  EXPECT_EQ(stream->avg_frame_rate.num * 1001, stream->avg_frame_rate.den * 30000);

  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  ASSERT_NE(codec, nullptr);
  std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
  ASSERT_GE(avcodec_parameters_to_context(decoder.get(), par), 0);
  ASSERT_GE(avcodec_open2(decoder.get(), codec, nullptr), 0);
  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());

  int decoded = 0;
  // Each packet is sent, then unreferenced so that av_read_frame can refill it, and the inner loop
  // drains every frame the decoder has ready. No flush packet follows the loop, so only frames
  // returned while packets are fed count toward the two expected.
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    ASSERT_EQ(avcodec_send_packet(decoder.get(), packet.get()), 0);
    av_packet_unref(packet.get());
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      const YuvFrame expected = renderScanFrame(job, decoded).image;
      // A row in the decoded frame may be padded past 160 bytes, so its offset uses linesize[0],
      // while the expected buffer is packed at 160 bytes per row.
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
          ASSERT_EQ(frame->data[0][y * frame->linesize[0] + x], expected.y[y * 160 + x])
              << decoded << " " << x << "," << y;
      ++decoded;
    }
  }
  EXPECT_EQ(decoded, 2);
}

}  // namespace
}  // namespace synth

}  // namespace quorel
