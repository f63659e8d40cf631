#pragma once
// Recording the camera as a frame stream file: runs a CpuCapture the way the
// frame store does (the header, then pulls until the step marks the end, then
// the end message) and writes the header, every frame and the end message as
// intern records, one after the other. The save is safe: a failure leaves a
// previous file intact.

#include <cstdint>
#include <functional>
#include <string>

namespace quorel {

struct CaptureRequest {
  int32_t dataX = 640;   // frame width, pixels
  int32_t dataY = 480;   // frame height, pixels
  int32_t frames = 100;  // "count_max"; negative: until the source ends
  int32_t mode = 3;      // 3: YUYV samples, else luma + 32768
};

// Returns the number of frames written. Raises the capture step's messages,
// tree errors, "write error: <path>: <reason>", or "capture: the source gave
// no frame" when frames were asked for and none came (a previous file then
// stays as it was). Needs the handle registry. `stopRequested`, when given,
// is asked before each frame; true ends the recording as the user's stop
// does (an end message), keeping the frames recorded so far.
int32_t captureToStream(const std::string& path, const CaptureRequest& request,
                        const std::function<bool()>& stopRequested = {});

}  // namespace quorel
