#pragma once
// Helpers for tests that run the handle registry out of numbers.

#include <vector>

#include "support/thrown.h"
#include "quorel/handles.h"

namespace quorel {

// Takes every free number but `left`; gives them back at the end.
class HandleShortage {
 public:
  explicit HandleShortage(int left) {
    while (thrown([this] { taken_.push_back(Handle::alloc()); }) == "<nothing thrown>") {
    }
    for (int i = 0; i < left; ++i) {
      Handle::free(taken_.back());
      taken_.pop_back();
    }
  }
  ~HandleShortage() {
    for (const int number : taken_) Handle::free(number);
  }

 private:
  std::vector<int> taken_;
};

// How many numbers the registry can still hand out.
inline int freeHandleCount() {
  std::vector<int> taken;
  while (thrown([&] { taken.push_back(Handle::alloc()); }) == "<nothing thrown>") {
  }
  for (const int number : taken) Handle::free(number);
  return static_cast<int>(taken.size());
}

}  // namespace quorel
