/*
 * Writes a synthetic scan to disk in one of two forms, each after validate(job): a stream of
 * intern messages, or a y4m video plus one intern tree of per-frame truth. Both render frames one
 * at a time by index and write each before rendering the next.
 */
#include "tools/synth/scan_files.h"

#include "quorel/atomic_file.h"
#include "quorel/bio.h"
#include "quorel/intern.h"
#include "tools/synth/y4m_video.h"

namespace quorel {

namespace synth {

void writeFrameStream(const SynthScan& job, SampleFormat format, const std::string& path) {
  validate(job);
  BIOfs out(path, true);
  streamHeader(job, format).write(out);
  for (int i = 0; i < job.scan.frames; ++i) frameMessage(renderScanFrame(job, i), format).write(out);
  endMessage().write(out);
  out.close();
}

void writeVideo(const SynthScan& job, const std::string& videoPath, const std::string& truthPath) {
  validate(job);
  AtomicFile video(videoPath);
  const std::string header = y4mHeader(job.scan.width, job.scan.height);
  video.write(header.data(), header.size());
  cNameSpaceArray truths;
  for (int i = 0; i < job.scan.frames; ++i) {
    const SynthFrame frame = renderScanFrame(job, i);
    const std::vector<uint8_t> bytes = y4mFrame(frame.image);
    video.write(bytes.data(), bytes.size());
    // Only the small truth maps are held until the end, so the truth tree is saved in one piece.
    truths.push_back(truthMap(frame.truth));
  }
  pnt truth = pnt::make(tNameSpace);
  truth.addNameSpace("synth", settingsRecord(job).rNs());
  truth.addNsa("truth", truths);
  // The truth goes first: when its save fails the old video stays too.
  saveIntern(truthPath, truth);
  video.commit();
}

}  // namespace synth

}  // namespace quorel
