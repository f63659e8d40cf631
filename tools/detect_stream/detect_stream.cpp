#include "tools/detect_stream/detect_stream.h"

#include <algorithm>
#include <cmath>

#include "detect/cpu_det.h"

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

}  // namespace

StreamSummary detectStream(BIO& in, const std::function<void(const FrameDetection&)>& onFrame) {
  CpuDet det;
  std::vector<double> times;
  StreamSummary summary;
  int width = 0, height = 0;
  while (in.remaining() != 0) {
    pnt record;
    record.read(in);
    const int32_t type = record.child("eventType").rInt();
    if (type == EndMessage) break;
    det.onEvent(record);
    if (type == InitMessage) {
      width = record.child("dataX").rInt();
      height = record.child("dataY").rInt();
    }
    if (type != DataMessage) continue;
    FrameDetection f;
    f.index = summary.frames++;
    f.milliseconds = det.times().total;
    f.failure = det.lastFailure();
    pnt detection;
    if (record.find("detection", detection)) {
      f.accepted = true;
      f.detection = detectionFromMap(detection);
      ++summary.accepted;
      pnt truth;
      if (record.find("truth", truth))
        f.truthError = truthError(f.detection, synth::truthFromMap(truth), width, height);
    }
    if (f.truthError) addToSummary(*f.truthError, summary);
    times.push_back(f.milliseconds);
    onFrame(f);
  }
  if (!times.empty()) {
    double sum = 0;
    for (double t : times) sum += t;
    summary.meanMilliseconds = sum / static_cast<double>(times.size());
    std::sort(times.begin(), times.end());
    const std::size_t at = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(times.size()))) - 1;
    summary.p95Milliseconds = times[std::min(at, times.size() - 1)];
  }
  if (summary.measured > 0) {
    summary.meanRmsPixels /= summary.measured;
    summary.meanAzimuthDegrees /= summary.measured;
  }
  return summary;
}
