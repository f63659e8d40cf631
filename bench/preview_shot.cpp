// Saves the window as a user sees it while a saved stream is read: once N
// frames are stored (the coverage ring half way round for a turn of 2N)
// and the live preview has carved with every one of them. Makes the
// README's picture of the preview:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/preview_shot
//     build/sample/scan.ns docs/preview.png 128
// (one line). Exits 1 with a line on standard error when the stream ends
// first or the picture cannot be saved.

#include <chrono>
#include <cstdlib>
#include <thread>
#include <iostream>
#include <string>

#include "quorel/gpu_readback.h"
#include "scan/preview/preview_feed.h"
#include "streaming_window.h"

int main(int argc, char** argv) {
  using namespace quorel;
  if (argc != 4) {
    std::cerr << "usage: preview_shot STREAM OUT.png FRAMES\n";
    return 2;
  }
  const int frames = std::atoi(argv[3]);
  try {
    StreamingWindow streaming(argv[1]);
    AppWindow& window = streaming.window();
    while (window.session()->storage().storedFrames() < frames)
      if (!streaming.streaming() || !window.handleQueuedEvent()) {
        std::cerr << argv[1] << ": the stream ended before " << frames << " frames were stored\n";
        return 1;
      }
    // The preview catches up with the frames stored, at its own pace.
    while (window.preview() != nullptr && window.preview()->waiting() > 0) {
      window.stepPreview();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    window.renderFrame();
    saveBottomUpPng(argv[2], window.width(), window.height(), 3, readFramebufferRgb(window.width(), window.height()));
  } catch (const char* message) {
    std::cerr << message << "\n";
    return 1;
  }
  return 0;
}
