#pragma once
// CpuCapture: the processing step that turns the camera into frame
// messages. The frame store links itself behind it and pulls:
//
//   header {"eventType" 0x1001, "dataX", "dataY", "capture" {"count_max",
//           "mode"}}     -> init: opens the camera, forwards the header
//   {"eventType" 0x1005} -> process: forwards a copy holding one frame
//                           under "data", or, when no frame comes (count
//                           used up, end of the source, decoding error),
//                           turns the given message into an end message
//   {"eventType" 0x1004} -> flush: closes the camera, forwards the end
//
// A frame's "data" is a tUshort cArray of dataX x dataY x 1, row 0 the top
// row. Mode 3: each sample holds the YUYV byte pair of its pixel, luma Y in
// the low byte, chroma (U for even x, V for odd x) in the high byte, and the
// header gains "VideoFormat" "YUYV16". Other modes: Y + 32768.
//
// The camera is VideoSource::fromEnvironment() (video4linux2 on /dev/video0
// unless QUOREL_CAPTURE_FORMAT / QUOREL_CAPTURE_DEVICE say otherwise). The
// step needs the handle registry (its frame ring holds a CPU image).

#include <cstdint>
#include <memory>

#include "quorel/chain.h"
#include "quorel/texture_stack.h"
#include "scan/capture/video_input.h"

namespace quorel {

class CpuCapture : public CPUBase {
 public:
  // typeIn "CPU::ANY", typeOut "CPU::u_1x16".
  CpuCapture();
  // Closes the camera when no end message did.
  ~CpuCapture() override;

  // Reads "dataX", "dataY", "capture"/"count_max" ("[%s] not found" when
  // missing) and "capture"/"mode" (0 when missing or not an integer); adds
  // "dataFormat" "CPU::u_1x16" when missing and, in mode 3, "VideoFormat"
  // "YUYV16" ("[VideoFormat] already found" when present). Then opens the
  // camera (VideoInput's messages on failure) and forwards the header.
  void init(const pnt& header) override;
  void process(const pnt& message) override;
  void flush(const pnt& message) override;

  // Closes the camera; nothing happens when it is closed already.
  void release() noexcept;

  int32_t dataX() const { return dataX_; }
  int32_t dataY() const { return dataY_; }
  int32_t countMax() const { return countMax_; }
  int32_t mode() const { return mode_; }

 private:
  // The frame message's "data": the given one when it has the frame's shape
  // and type, else a new zero array in its place.
  cArray& frameArray(const pnt& copy) const;
  void copyPicture(cArray& data);

  std::unique_ptr<CTextureRing> frameRing_;
  std::unique_ptr<VideoInput> input_;
  int32_t dataX_ = 0;
  int32_t dataY_ = 0;
  int32_t countMax_ = 0;
  int32_t mode_ = 0;
};

inline constexpr int32_t kCaptureModeYuyv = 3;

extern "C" {
cChain* create_cavcap();
const char* getTypeIncavcap();
const char* getTypeOutcavcap();
}

}  // namespace quorel
