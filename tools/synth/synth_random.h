#pragma once
// Seeded random numbers that are the same on every platform and library:
// std::mt19937_64 is fully specified, and the conversions to uniform and
// normal values are our own (the standard distributions are not).

#include <cstdint>
#include <random>

namespace quorel {

namespace synth {

class SynthRandom {
 public:
  // One independent sequence per (seed, stream), e.g. stream = frame index.
  SynthRandom(uint64_t seed, uint64_t stream);

  double uniform();    // [0, 1)
  double symmetric();  // [-1, 1)
  double gaussian();   // mean 0, standard deviation 1

 private:
  std::mt19937_64 engine_;
  bool haveSpare_ = false;
  double spare_ = 0.0;
};

}  // namespace synth

}  // namespace quorel
