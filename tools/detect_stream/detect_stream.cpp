/*
 * Drives a CpuDet over the records of a frame stream read through StreamPlace, lets StreamDamage
 * decide which damage is skipped and which ends the read, and folds each processed frame into a
 * StreamSummary. Records after the header that are not frames go to the detector too, and an
 * InitMessage sets the width and height that later truth comparisons use. Each frame becomes a
 * FrameDetection through detectionOf, is counted, has its time kept for the mean and the 95th
 * percentile, and is handed to onFrame before the next record is read.
 */
#include "tools/detect_stream/detect_stream.h"

#include <algorithm>
#include <cmath>

#include "detect/cpu_det.h"
#include "quorel/error.h"
#include "scan/frames/stream_damage.h"
#include "scan/frames/stream_place.h"

namespace quorel {

namespace {

// Sums for the means (divided at the end) and the maxima.
void addToSummary(const TruthError& e, StreamSummary& s) {
  ++s.measured;
  s.meanRmsPixels += e.rmsPixels;
  s.maxRmsPixels = std::max(s.maxRmsPixels, e.rmsPixels);
  s.maxPixels = std::max(s.maxPixels, e.maxPixels);
  s.meanAzimuthDegrees += e.azimuthDegrees;
  s.maxAzimuthDegrees = std::max(s.maxAzimuthDegrees, e.azimuthDegrees);
}

// What the detection made of a frame it has just processed; its truth, when
// the frame carries one, is outside data: a key of the wrong type raises.
FrameDetection detectionOf(const CpuDet& det, const pnt& frame, int width, int height) {
  FrameDetection f;
  f.milliseconds = det.times().total;
  f.failure = det.lastFailure();
  pnt detection;
  // A frame without a "detection" key stays not accepted but keeps its time and failure text.
  if (!frame.find("detection", detection)) return f;
  f.accepted = true;
  f.detection = detectionFromMap(detection, det.board());
  pnt truth;
  // Truth is compared only for accepted frames; width and height come from the last InitMessage,
  // or stay 0 if none was read.
  if (!frame.find("truth", truth)) return f;
  // truthFromMap throws a C string on a bad key; it is raised again with a "truth" prefix so the
  // message names the map that held it.
  try {
    f.truthError = truthError(f.detection, synth::truthFromMap(truth), width, height);
  } catch (const char* message) {
    raiseError("\"truth\": %s", message);  // its keys are not the detection's
  }
  return f;
}

}  // namespace

StreamSummary detectStream(BIO& in, const std::string& name, const BoardSize& board,
                           const std::function<void(const FrameDetection&)>& onFrame) {
  CpuDet det(board);
  std::vector<double> times;
  StreamSummary summary;
  int width = 0, height = 0;
  StreamPlace place(name);
  StreamDamage damage;
  for (;;) {
    // Running out of data without an EndMessage is recorded by dataEnded as a warning, not raised.
    if (in.remaining() == 0) {
      damage.dataEnded(place);
      break;
    }
    pnt record;
    try {
      record = place.read(in);
      const int32_t type = record.childAs<int32_t>("eventType");
      if (type == EndMessage) break;
      // Records before the header are skipped, and StreamDamage is told whether the skipped one
      // was a frame.
      if (!place.headerSeen()) {
        damage.skipBeforeHeader(place, type == DataMessage);
        continue;
      }
      if (type != DataMessage) {
        // Records that are not frames also reach the detector, ahead of any later frame.
        det.onEvent(record);
        if (type == InitMessage) {
          width = record.childAs<int32_t>("dataX");
          height = record.childAs<int32_t>("dataY");
        }
        continue;
      }
    } catch (const char* message) {
      // Failing before any header means the file is no frame stream, so the error is raised
      // instead of becoming a warning.
      if (!place.headerSeen()) raiseError("%s", place.problem(message).c_str());
      // After the header, an unreadable record ends the read, and the frames already handed to
      // onFrame keep their results.
      damage.stop(place, message);
      break;
    }
    FrameDetection f;
    try {
      det.onEvent(record);
      f = detectionOf(det, record, width, height);
    } catch (const char* message) {
      // A frame the detector throws on is skipped, and the loop goes on with the next record.
      damage.skipFrame(place, message);
      continue;
    }
    // place.frames() counts the frames read, skipped ones included, so the third frame in the file
    // gets index 2.
    f.index = place.frames() - 1;
    ++summary.frames;
    if (f.accepted) ++summary.accepted;
    if (f.truthError) addToSummary(*f.truthError, summary);
    times.push_back(f.milliseconds);
    onFrame(f);
  }
  summary.warnings = damage.warnings(place);
  if (!times.empty()) {
    double sum = 0;
    for (double t : times) sum += t;
    summary.meanMilliseconds = sum / static_cast<double>(times.size());
    std::sort(times.begin(), times.end());
    // Nearest-rank 95th percentile: with 20 times, ceil(19) - 1 = 18, the 19th smallest; with a
    // single time, ceil(0.95) - 1 = 0.
    const std::size_t at = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(times.size()))) - 1;
    summary.p95Milliseconds = times[std::min(at, times.size() - 1)];
  }
  if (summary.measured > 0) {
    summary.meanRmsPixels /= summary.measured;
    summary.meanAzimuthDegrees /= summary.measured;
  }
  return summary;
}

}  // namespace quorel
