/*
 * Builds synthetic voxel volumes from sample functions and feeds them to a chain step as an init
 * header, one data message per z slice, then an end message. The slices come straight from a
 * function or are replayed from a saved file. Sample functions map signed distances to 16-bit
 * samples centred on 32768, so a surface lies where samples cross that level.
 */
#include "tools/surface_volumes/surface_volumes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "quorel/bio.h"

namespace quorel {

namespace {
// The sample that stands for value 0, so negative values fit in an unsigned sample.
constexpr float kZeroLevel = 32768.0f;

uint16_t toSample(float value) {
  // Rounds to nearest, then clamps: value -40000 gives 0 and value 0.4 gives 32768.
  return static_cast<uint16_t>(std::clamp(std::lround(kZeroLevel + value), 0L, 65535L));
}

// A repeatable hash of three integers in [0, 1).
float hashNoise(int32_t x, int32_t y, int32_t z) {
  // Equal coordinates always give the same result. The last step keeps the low 24 bits and divides
  // by 2^24, which yields values in [0, 1).
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(z) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffffu) / 16777216.0f;
}

// The header may arrive with any event type, so it is replaced to make the step see an init
// message first.
void markAsStreamHeader(const pnt& header) {
  header.remove("eventType", false);
  header.addInt("eventType", InitMessage);
}
}  // namespace

pnt makeSliceMessage(VolumeSize size, int32_t z, const SampleFunction& sample) {
  pnt m = makeMessage(DataMessage);
  cArray data(tUshort, size.nx, size.ny, 1);
  uint16_t* out = data.as<uint16_t>();
  for (int32_t y = 0; y < size.ny; ++y) {
    for (int32_t x = 0; x < size.nx; ++x) *out++ = sample(x, y, z);
  }
  m.rNs().insert("data", tArray, pnt(varitype(std::move(data))));
  return m;
}

pnt streamVolume(cChain& step, const pnt& header, VolumeSize size, const SampleFunction& sample) {
  markAsStreamHeader(header);
  step.onEvent(header);
  for (int32_t z = 0; z < size.nz; ++z) step.onEvent(makeSliceMessage(size, z, sample));
  pnt end = makeMessage(EndMessage);
  step.onEvent(end);
  return end;
}

pnt streamSavedVolume(const std::string& path, cChain& step, const std::function<void(const pnt&)>& prepareHeader) {
  BIOfs in(path, false);
  pnt header;
  header.read(in);
  prepareHeader(header);
  markAsStreamHeader(header);
  step.onEvent(header);
  // Records without an integer eventType, or with types other than data and end, are skipped. The
  // first end record stops the replay, so later records are never read.
  while (in.remaining() != 0) {
    pnt record;
    record.read(in);
    pnt code;
    if (!record.find("eventType", code) || code.type() != tInt) continue;
    if (code.rInt() == EndMessage) {
      step.onEvent(record);
      return record;
    }
    if (code.rInt() == DataMessage) step.onEvent(record);
  }
  pnt end = makeMessage(EndMessage);
  step.onEvent(end);
  return end;
}

void saveVolumeStream(const std::string& path, const pnt& header, VolumeSize size, const SampleFunction& sample) {
  BIOfs out(path, true);
  header.write(out);
  for (int32_t z = 0; z < size.nz; ++z) makeSliceMessage(size, z, sample).write(out);
  makeMessage(EndMessage).write(out);
  out.close();
}

SignedDistance sphereDistance(float cx, float cy, float cz, float radius) {
  return [=](float x, float y, float z) { return radius - std::hypot(x - cx, y - cy, z - cz); };
}

SignedDistance boxDistance(const float lo[3], const float hi[3]) {
  const std::array<float, 3> l{lo[0], lo[1], lo[2]};
  const std::array<float, 3> h{hi[0], hi[1], hi[2]};
  return [=](float x, float y, float z) {
    const float p[3] = {x, y, z};
    // inside takes the smallest distance to any face; outside2 sums squared gaps on the axes where
    // the point lies beyond the box. With lo 0, hi 10 and point (12, 0, 5), inside is -2 and
    // outside2 is 4, so the result is -2.
    float inside = 1e30f;
    float outside2 = 0.0f;
    for (std::size_t a = 0; a < 3; ++a) {
      inside = std::min({inside, p[a] - l[a], h[a] - p[a]});
      const float gap = std::max({l[a] - p[a], p[a] - h[a], 0.0f});
      outside2 += gap * gap;
    }
    return inside >= 0.0f ? inside : -std::sqrt(outside2);
  };
}

SampleFunction distanceVolume(SignedDistance distance, float slope) {
  return [distance = std::move(distance), slope](int32_t x, int32_t y, int32_t z) {
    return toSample(slope * distance(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
  };
}

SampleFunction shellVolume(SignedDistance distance, float peak, float width) {
  return [distance = std::move(distance), peak, width](int32_t x, int32_t y, int32_t z) {
    // u is the distance in widths, and the layer falls to zero at |u| = 1. For example, peak 1000,
    // width 2 and distance 1 give u 0.5 and a sample of 32768 + 750.
    const float u = distance(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)) / width;
    return toSample(std::max(0.0f, peak * (1.0f - u * u)));
  };
}

SampleFunction noisyBlobVolume(float cx, float cy, float cz, float radius, float slope, float noise) {
  return [=](int32_t x, int32_t y, int32_t z) {
    const float dx = static_cast<float>(x) - cx;
    const float dy = static_cast<float>(y) - cy;
    const float dz = static_cast<float>(z) - cz;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The bumps move the effective radius by up to 15 % of it. Subtracting 0.5 centres the hash
    // noise, so it spans plus or minus noise / 2.
    const float bumps = 0.15f * radius * std::sin(0.11f * dx) * std::cos(0.07f * dy + 0.05f * dz);
    return toSample(slope * (radius + bumps - d) + noise * (hashNoise(x, y, z) - 0.5f));
  };
}

}  // namespace quorel
