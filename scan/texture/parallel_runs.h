#pragma once
// Independent pieces of work shared out among threads: every piece writes
// only what is its own, so the result does not depend on the thread count.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace quorel {

inline constexpr int kMostTextureThreads = 8;  // the calling thread included

// work(i) for i = 0 .. count - 1, on up to kMostTextureThreads threads.
template <class Work>
void runInParallel(int32_t count, const Work& work) {
  const int threads = std::min({static_cast<int>(std::thread::hardware_concurrency()), kMostTextureThreads,
                                static_cast<int>(count)});
  std::atomic<int32_t> taken{0};
  const auto share = [&] {
    for (int32_t i = taken.fetch_add(1); i < count; i = taken.fetch_add(1)) work(i);
  };
  std::vector<std::jthread> others;
  for (int t = 1; t < threads; ++t) others.emplace_back(share);
  share();
}

}  // namespace quorel
