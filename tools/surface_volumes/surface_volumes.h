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

#include "chain.h"

using SampleFunction = std::function<uint16_t(int32_t x, int32_t y, int32_t z)>;

struct VolumeSize {
  int32_t nx = 0;
  int32_t ny = 0;
  int32_t nz = 0;
};

// A slice message of the volume at slice z.
pnt makeSliceMessage(VolumeSize size, int32_t z, const SampleFunction& sample);
// A new map holding {"eventType": code}.
pnt makeEventMessage(int32_t code);

// Sends `header` (its "eventType" set to InitMessage), every slice, then a
// new end message to `step`; returns the end message after the step's flush.
pnt streamVolume(cChain& step, const pnt& header, VolumeSize size, const SampleFunction& sample);

// 32768 + slope * (radius - distance to the centre), limited to 0..65535:
// above 32768 inside the sphere, below outside; the iso level 32768 lies on
// the sphere.
SampleFunction sphereDistanceVolume(float cx, float cy, float cz, float radius, float slope);
// The same signed-distance rule for an axis-aligned box [lo, hi] per axis
// (inside: distance to the nearest face; outside: minus the distance).
SampleFunction boxDistanceVolume(const float lo[3], const float hi[3], float slope);
// A bright spherical shell: 32768 + peak * (1 - (distance - radius)^2 /
// width^2) where positive, else 32768.
SampleFunction sphereShellVolume(float cx, float cy, float cz, float radius, float peak, float width);
// A sphere distance volume with a deterministic bumpy radius and sample
// noise (the benchmark's "noisy blob").
SampleFunction noisyBlobVolume(float cx, float cy, float cz, float radius, float slope, float noise);
