// Canny edge maps of one 640 x 480 frame: the printed board seen at 45
// degrees with mild noise, in the float path (detection) and the 16-bit path
// (back-projection).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "detect/canny.h"
#include "geometry/pose_matrix.h"

namespace quorel {

namespace {

constexpr int kWidth = 640, kHeight = 480;

// Grey value of every pixel: board squares black/white on white paper,
// plus noise of a few grey levels.
template <class T>
void renderBoard(cImage<T>& image) {
  image.setSize(kHeight, kWidth);
  CameraPose pose;
  pose.alpha = 0.4f;
  pose.beta = 0.75f;
  pose.translateX = -5.5f;
  pose.translateY = -3;
  pose.translateZ = -22;
  PoseMatrix m = PoseMatrix::forFrame(kWidth, kHeight, pose);
  std::mt19937 rng(3);
  std::normal_distribution<float> noise(0, 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      float v = 60;  // table
      if (const auto p = m.unprojectToBoard(x, y)) {
        const double cx = (*p)[0] + 1, cy = (*p)[1] + 1;             // square (0, 0) is the top-left black one
        if (cx >= -1.5 && cx < 9.5 && cy >= -2 && cy < 15) v = 230;  // paper
        if (cx >= 0 && cx < 8 && cy >= 0 && cy < 13)
          v = (static_cast<int>(std::floor(cx)) + static_cast<int>(std::floor(cy))) % 2 == 0 ? 25 : 225;
      }
      *image.address(y, x) = static_cast<T>(std::lround(std::fmin(255, std::fmax(0, v + noise(rng)))));
    }
}

void BM_CannyFloat(benchmark::State& state) {
  cImage<float> src, dst(kHeight, kWidth);
  CannyWork<float> work;  // kept across frames, as the detection step does
  renderBoard(src);
  for (auto _ : state) {
    canny(src, dst, 400, 900, 3, work);
    benchmark::DoNotOptimize(dst.dataPtr());
  }
  state.counters["edge_px"] = dst.sum() / 255;
}
BENCHMARK(BM_CannyFloat)->Unit(benchmark::kMillisecond);

void BM_Canny16(benchmark::State& state) {
  cImage<short> src, dst(kHeight, kWidth);
  CannyWork<short> work;
  renderBoard(src);
  for (auto _ : state) {
    canny16(src, dst, 105, 735, 3, work);
    benchmark::DoNotOptimize(dst.dataPtr());
  }
}
BENCHMARK(BM_Canny16)->Unit(benchmark::kMillisecond);

// A call without kept work buffers, for comparison.
void BM_CannyFloatFreshBuffers(benchmark::State& state) {
  cImage<float> src, dst(kHeight, kWidth);
  renderBoard(src);
  for (auto _ : state) {
    canny(src, dst, 400, 900, 3);
    benchmark::DoNotOptimize(dst.dataPtr());
  }
}
BENCHMARK(BM_CannyFloatFreshBuffers)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace quorel
