#pragma once
// The one owner of a scan's order. A frame stream (the camera or a saved
// file) fills the angle bins; its end builds the volume; the build makes
// the textured mesh. Each stage is asked for by an event that the store
// queues through the listener ("EVENT_CONT" while a source has frames,
// "EVENT_BP" at the end of a stream, "EVENT_MM" after a build); whoever
// runs the event loop (the window, a tool) hands each back to runStage and
// learns through the listener when a stage has ended.
//
// Runs on the thread that owns the GL context.

#include <cstdint>
#include <optional>
#include <string>

#include "scan/store/image_storage.h"
#include "scan/store/scan_settings.h"
#include "scan/store/store_events.h"

namespace quorel {

enum class ScanStage { Stream, Volume, Mesh };

class ScanListener : public StoreEvents {
 public:
  // `stage` has ended: the stream (its frames are in the bins), the volume
  // build (`done` false: nothing was built) or the mesh pass (`done` false:
  // no mesh was made, the previous one stays).
  virtual void stageEnded(ScanStage stage, bool done) = 0;
};

class ScanSession {
 public:
  // Raises as ImageStorage's construction.
  ScanSession(ScanListener& listener, const ScanSettings& settings = {});

  ImageStorage& storage() { return storage_; }
  const ImageStorage& storage() const { return storage_; }
  void setSettings(const ScanSettings& settings) { storage_.setSettings(settings); }

  // A new stream from the file, or from the camera without one; a running
  // source is released first and the first feed is queued. Raises "read
  // error" when the file cannot be opened.
  void start(const std::optional<std::string>& fileName);
  // Runs the stage `eventType` asks for and says whether it was one:
  // "EVENT_CONT" feeds the source (queued again while it has frames;
  // `stop` ends the stream), "EVENT_BP" builds the volume, "EVENT_MM"
  // makes the mesh. Raises what the stage raises (the source's "No images
  // Error", a bad cube size, GL errors); busy never stays set.
  bool runStage(int32_t eventType, bool stop = false);

 private:
  ScanListener& listener_;
  ImageStorage storage_;
};

}  // namespace quorel
