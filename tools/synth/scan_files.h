#pragma once
// Synthetic scans on disk. Both writers render frame by frame (memory stays
// at one frame) and save safely: everything goes to a temporary file beside
// the target, which replaces the target only when every byte is written; a
// failure raises ("write error: ..." or a "synth: ..." setting error) and leaves
// any previous file as it was.

#include <string>

#include "tools/synth/synth_scan.h"

namespace quorel {

namespace synth {

// A saved frame stream (intern records): the stream header, one frame
// message per frame with "data" and "truth", the end message. The frame
// store replays it like a recorded capture.
void writeFrameStream(const SynthScan& job, SampleFormat format, const std::string& path);

// A .y4m video (y4m_video.h) for the capture step's file input, and its
// ground truth as one intern tree at truthPath: "synth" (settingsRecord)
// and "truth", a list with one truth map (frame_truth.h) per frame.
void writeVideo(const SynthScan& job, const std::string& videoPath, const std::string& truthPath);

}  // namespace synth

}  // namespace quorel
