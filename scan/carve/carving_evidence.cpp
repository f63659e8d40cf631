/*
 * Converts the sensor model's probabilities into the integer carving rule, each log ratio counted
 * in tenths of a nat.
 */
#include "scan/carve/carving_evidence.h"

#include <cmath>

namespace quorel {

namespace {

constexpr double kUnitsPerNat = 10;

int16_t units(double nats) { return static_cast<int16_t>(std::lround(nats * kUnitsPerNat)); }

}  // namespace

CarvingRule evidenceRule() {
  // For example, ln(25) gives 32, ln(0.5 / 0.35) gives 4, and ln(99) gives 46.
  return CarvingRule{units(std::log(kPatternSeen / kFalsePage)), units(std::log(kObjectContradicts / kEmptyContradicts)),
                     units(std::log(kCarvedCertainty / (1 - kCarvedCertainty)))};
}

}  // namespace quorel
