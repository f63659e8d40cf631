/*
 * Drives the camera step. init opens a VideoInput and a one-frame ring of dataX x dataY. process
 * asks the input for one decoded picture per pull and forwards a copy that carries it. flush
 * closes the input. process and copyPicture use the count, size and mode that init stores, so init
 * must come first; without it input_ is null and every pull becomes an end message.
 */
#include "scan/capture/cpu_capture.h"

#include <chrono>

#include "quorel/error.h"

namespace quorel {

namespace {

constexpr const char* kTypeIn = "CPU::ANY";
constexpr const char* kTypeOut = "CPU::u_1x16";
constexpr uint16_t kLumaOffset = 32768;  // luma samples are stored as Y + 32768

}  // namespace

CpuCapture::CpuCapture() {
  typeIn = kTypeIn;
  typeOut = kTypeOut;
}

CpuCapture::~CpuCapture() { release(); }

void CpuCapture::release() noexcept { input_.reset(); }

void CpuCapture::init(const pnt& header) {
  const int32_t dataX = header.child("dataX").rInt();
  const int32_t dataY = header.child("dataY").rInt();
  const int32_t countMax = header.child("capture").child("count_max").rInt();
  if (!header.has("dataFormat")) header.addString("dataFormat", kTypeOut);
  const int32_t mode = header.valueAt({"capture", "mode"}, 0);
  if (mode == kCaptureModeYuyv) header.addString("VideoFormat", "YUYV16");

  // A new stream closes the previous one first: one device, one reader.
  release();
  // The input checks the frame size before the ring allocates by it.
  input_ = std::make_unique<VideoInput>(VideoSource::fromEnvironment(), dataX, dataY);
  frameRing_ = std::make_unique<CTextureRing>(dataX, dataY, 1, kTexU1x16);
  dataX_ = dataX;
  dataY_ = dataY;
  countMax_ = countMax;
  mode_ = mode;
  header.dump("init::in::");
  forward(header);
}

void CpuCapture::process(const pnt& message) {
  const auto start = std::chrono::steady_clock::now();
  message.dump("in");
  pnt copy(varitype(cNameSpace{}));
  // The frame goes into a copy; the caller's message is written to only in the end case.
  copy.copyFrom(message);
  // The count goes down only when a picture came; a negative count never
  // ends the stream, and an exhausted one stays at 0.
  bool delivered = false;
  // After flush has released the input, every pull ends the stream here.
  if (input_ != nullptr && input_->nextPicture() && countMax_ != 0) {
    if (countMax_ > 0) --countMax_;
    copyPicture(frameArray(copy));
    delivered = true;
  }
  elapsed += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  if (delivered) {
    forward(copy);
  } else {
    // Rewriting the caller's own message is how the end reaches the puller; nothing is forwarded
    // here.
    message.child("eventType").rInt() = EndMessage;
  }
}

void CpuCapture::flush(const pnt& message) {
  message.dump("end capture::");
  release();
  forward(message);
}

cArray& CpuCapture::frameArray(const pnt& copy) const {
  pnt data;
  if (copy.find("data", data) && data.type() == tArray) {
    cArray& array = data.rCa();
    if (array.type == tUshort && array.nx == dataX_ && array.ny == dataY_ && array.nz == 1) return array;
  }
  copy.remove("data", false);
  // A mismatched "data" is removed and replaced by an array made from the ring's frame 0 pixels.
  return copy.addArray("data", frameRing_->frame(0)->pixels()).rCa();
}

void CpuCapture::copyPicture(cArray& data) {
  const std::span<const uint8_t> yuyv = input_->pictureAsYuyv();
  // Each source row holds dataX YUYV byte pairs, packed without padding as pictureAsYuyv writes
  // them.
  const std::size_t rowBytes = static_cast<std::size_t>(dataX_) * 2;
  for (int32_t i = 0; i < dataY_; ++i) {
    const uint8_t* source = yuyv.data() + static_cast<std::size_t>(i) * rowBytes;
    // Bottom-up sources are flipped so that row 0 is the top row: with dataY 480, source row 0
    // lands in row 479.
    auto* row = static_cast<uint16_t*>(data.at(0, input_->bottomUp() ? dataY_ - 1 - i : i, 0));
    for (int32_t x = 0; x < dataX_; ++x) {
      const uint16_t luma = source[2 * x];
      // Example: Y = 200 with chroma 100 gives 200 | 100 << 8 = 25800 in mode 3, else 200 + 32768
      // = 32968.
      row[x] = mode_ == kCaptureModeYuyv ? static_cast<uint16_t>(luma | source[2 * x + 1] << 8)
                                         : static_cast<uint16_t>(luma + kLumaOffset);
    }
  }
}

extern "C" {
// The step is allocated with new, and the caller owns it.
cChain* create_cavcap() { return new CpuCapture(); }
const char* getTypeIncavcap() { return kTypeIn; }
const char* getTypeOutcavcap() { return kTypeOut; }
}

}  // namespace quorel
