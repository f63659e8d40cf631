#include "tools/synth/synth_random.h"

#include <cmath>

#include "quorel/numbers.h"

namespace quorel {

namespace synth {
namespace {

// SplitMix64 finaliser: neighbouring (seed, stream) pairs give unrelated
// engine seeds.
uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

SynthRandom::SynthRandom(uint64_t seed, uint64_t stream) : engine_(mix(mix(seed) ^ stream)) {}

double SynthRandom::uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

double SynthRandom::symmetric() { return uniform() * 2.0 - 1.0; }

double SynthRandom::gaussian() {
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  // Box-Muller; 1 - uniform() lies in (0, 1], so the logarithm is finite.
  const double radius = std::sqrt(-2.0 * std::log(1.0 - uniform()));
  const double angle = 2.0 * kPi * uniform();
  spare_ = radius * std::sin(angle);
  haveSpare_ = true;
  return radius * std::cos(angle);
}

}  // namespace synth

}  // namespace quorel
