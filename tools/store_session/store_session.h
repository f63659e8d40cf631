#pragma once
// The frame store as the window runs it, without the window: a hidden GL
// window (GLUT), the handle registry, the built-in configuration with the
// cube size given, and the events the store queues run one after the
// other ("EVENT_BP" builds the volume, "EVENT_MM" makes the mesh).
//
// One session at a time per process: it owns the process-wide GPU context,
// handle registry and configuration root while it lives, and releases them
// on destruction. Needs an X display (Xvfb on a machine without one).

#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "quorel/diag.h"
#include "quorel/handles.h"
#include "scan/store/image_storage.h"

class QueuedStoreEvents : public StoreEvents {
 public:
  void queueEvent(const pnt& event) override { queued.push_back(event); }
  void dispatchEvent(const pnt&) override {}
  void showFrameIndex(int32_t) override {}
  std::deque<pnt> queued;
};

class StoreSession {
 public:
  // The store's trace lines go to `trace`. Raises the window's "cannot open
  // the display" message, GL and compile errors.
  StoreSession(float cubeSize, std::ostream& trace);
  ~StoreSession();
  StoreSession(const StoreSession&) = delete;
  StoreSession& operator=(const StoreSession&) = delete;

  ImageStorage& storage() { return *storage_; }
  // Reads the saved frame stream to its end through the file source, four
  // frames a pump as the window does. Raises "read error" when the file
  // cannot be opened and "No images Error: ..." (with the file and why) when
  // no frame was stored. When frames were stored although the file held
  // damage, the first damage goes to `warnings` as "warning: <file>:
  // <record>: <message>" on one line.
  void readStream(const std::string& path, std::ostream& warnings);
  // The "eventType" of the oldest event the store queued ("EVENT_BP" at
  // the end of a stream, "EVENT_MM" after a build), taken off the queue;
  // nothing when none is queued. The caller runs it.
  std::optional<int32_t> takeEvent();

 private:
  struct Process {  // the process-wide state the session holds
    explicit Process(float cubeSize);
    ~Process();
    HandleTable handles;
  };
  Process process_;
  DiagRedirect trace_;
  struct Gpu {
    Gpu();
    ~Gpu();
  } gpu_;
  QueuedStoreEvents events_;
  std::unique_ptr<ImageStorage> storage_;
};
