#pragma once
// Analytic volumes for the surface steps, streamed as the frames a step
// receives: a header, one DataMessage per slice ("data": tUshort cArray of
// nx x ny x 1) and an end message. Samples are 32768 + value, as the
// back-projection writes them. Coordinates are voxel indices: x the column,
// y the row, z the slice.
//
// Used by quorel-tool surface, the scan tests and the benchmarks.

#include <cstdint>
#include <functional>
#include <string>

#include "quorel/chain.h"

namespace quorel {

using SampleFunction = std::function<uint16_t(int32_t x, int32_t y, int32_t z)>;

struct VolumeSize {
  int32_t nx = 0;
  int32_t ny = 0;
  int32_t nz = 0;
};

// Streams a saved frame stream (intern records: the header, the slice
// messages, the end message) into `step`: `prepareHeader` may edit the
// header first; records of other event types are skipped; a file that ends
// without its end record gets a new one. Returns the end message after the
// step's flush. Errors of the file ("read error: ...", "Read Error", "end of
// file", ...) and of the step pass through.
pnt streamSavedVolume(const std::string& path, cChain& step, const std::function<void(const pnt&)>& prepareHeader);
// Saves header, slices and end message as such a stream (safely).
void saveVolumeStream(const std::string& path, const pnt& header, VolumeSize size, const SampleFunction& sample);

// A slice message of the volume at slice z.
pnt makeSliceMessage(VolumeSize size, int32_t z, const SampleFunction& sample);

// Sends `header` (its "eventType" set to InitMessage), every slice, then a
// new end message to `step`; returns the end message after the step's flush.
pnt streamVolume(cChain& step, const pnt& header, VolumeSize size, const SampleFunction& sample);

// Signed distance in voxels to a solid's surface: positive inside.
using SignedDistance = std::function<float(float x, float y, float z)>;

SignedDistance sphereDistance(float cx, float cy, float cz, float radius);
// The axis-aligned box lo..hi per axis (outside: minus the Euclidean
// distance to the box).
SignedDistance boxDistance(const float lo[3], const float hi[3]);

// 32768 + slope * distance, limited to 0..65535: above 32768 inside, below
// outside; the iso level 32768 lies on the surface.
SampleFunction distanceVolume(SignedDistance distance, float slope);
// A bright layer on the surface: 32768 + peak * (1 - (distance / width)^2)
// where positive, else 32768.
SampleFunction shellVolume(SignedDistance distance, float peak, float width);
// A sphere distance volume with a deterministic bumpy radius and sample
// noise (the benchmark's "noisy blob").
SampleFunction noisyBlobVolume(float cx, float cy, float cz, float radius, float slope, float noise);

}  // namespace quorel
