// Intern throughput on a frame stream: 200 records of 640 x 480 16-bit
// samples (about 123 MB), written and read back in memory and through a
// file (the file save includes its sync and rename).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "quorel/bio.h"
#include "quorel/chain.h"
#include "quorel/error.h"
#include "quorel/intern.h"

namespace quorel {

namespace {

// Built once on first call: each of the 200 frames holds a 640 x 480 ushort array filled with k *
// 31 + i cut to 16 bits, so no two frames are alike; 640 * 480 * 2 bytes * 200 = 122 880 000
// bytes, the 123 MB above.
constexpr int kFrames = 200;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

const std::vector<pnt>& frames() {
  static const std::vector<pnt> all = [] {
    std::vector<pnt> v;
    for (int i = 0; i < kFrames; ++i) {
      pnt frame = makeMessage(DataMessage);
      cArray data(tUshort, kWidth, kHeight, 1);
      auto* samples = data.as<uint16_t>();
      for (int64_t k = 0; k < data.count(); ++k) samples[k] = static_cast<uint16_t>(k * 31 + i);
      frame.addArray("data", data);
      v.push_back(frame);
    }
    return v;
  }();
  return all;
}

// Counts the bytes of one whole stream from each frame's serial size; the byte rates below are
// based on it.
int64_t streamBytes() {
  int64_t total = 0;
  for (const pnt& f : frames()) total += f.rNs().serialSize();
  return total;
}

void writeAll(BIO& out) {
  for (const pnt& f : frames()) f.write(out);
}

// Reads until the input runs dry, and raises an error unless exactly kFrames records came back, so
// a short or overlong stream fails the run.
void readAll(BIO& in) {
  int read = 0;
  while (in.remaining() > 0) {
    pnt frame;
    frame.read(in);
    benchmark::DoNotOptimize(frame.value());
    ++read;
  }
  if (read != kFrames) raiseError("frame count");
}

// The process id in the name keeps benchmark runs going at the same time from writing to one file.
std::string streamFile() {
  return (std::filesystem::temp_directory_path() / ("quorel-bench-" + std::to_string(::getpid()) + ".ns")).string();
}

void BM_WriteMemory(benchmark::State& state) {
  const int64_t bytes = streamBytes();
  // One buffer for all runs: a fresh 123 MB block would time the kernel's
  // page faults rather than the writer.
  BIOBuffer out;
  out.reserve(static_cast<std::size_t>(bytes));
  // This untimed first write touches every page of the reserved block, so the first timed pass
  // costs the same as the rest.
  writeAll(out);
  for (auto _ : state) {
    out.bytes().clear();
    writeAll(out);
    benchmark::DoNotOptimize(out.bytes().data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_ReadMemory(benchmark::State& state) {
  BIOBuffer out;
  writeAll(out);
  for (auto _ : state) {
    // The reader views the writer's buffer; the size goes through int, which 123 MB fits.
    BIOM in(out.bytes().data(), static_cast<int>(out.bytes().size()));
    readAll(in);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.bytes().size()));
}

void BM_WriteFile(benchmark::State& state) {
  const std::string path = streamFile();
  for (auto _ : state) {
    // Opening, writing and close are all timed, so each pass includes the file's sync and rename.
    BIOfs out(path, true);
    writeAll(out);
    out.close();
  }
  state.SetBytesProcessed(state.iterations() * streamBytes());
  std::remove(path.c_str());
}

void BM_ReadFile(benchmark::State& state) {
  const std::string path = streamFile();
  {
    // The file is written once, outside the timing, and only read in the loop.
    BIOfs out(path, true);
    writeAll(out);
    out.close();
  }
  for (auto _ : state) {
    BIOfs in(path, false);
    readAll(in);
  }
  state.SetBytesProcessed(state.iterations() * streamBytes());
  std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_WriteMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

}  // namespace quorel
