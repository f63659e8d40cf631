/*
 * agreedColour first finds the weighted medoid with robustCentre, then lowers each sample's weight
 * by its colour distance from that medoid and averages all four channels with the new weights.
 */
#include "scan/texture/colour_agreement.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace quorel {

namespace {

double distance(const BlendColour& a, const BlendColour& b) {
  double sum = 0;
  for (std::size_t c = 0; c < 3; ++c) sum += (a[c] - b[c]) * (a[c] - b[c]);  // alpha is 1 or unused
  return std::sqrt(sum);
}

}  // namespace

BlendColour robustCentre(std::span<const FrameSample> samples) {
  assert(!samples.empty());
  double least = std::numeric_limits<double>::infinity();
  BlendColour centre = samples.front().colour;
  for (const FrameSample& s : samples) {
    double sum = 0;
    for (const FrameSample& other : samples) sum += other.weight * distance(s.colour, other.colour);
    // With strict less-than, the first of several samples tied on the sum keeps the centre.
    if (sum < least) least = sum, centre = s.colour;
  }
  return centre;
}

BlendColour agreedColour(std::span<const FrameSample> samples, double spread) {
  assert(!samples.empty() && spread > 0);
  const BlendColour centre = robustCentre(samples);
  BlendColour sum{};
  double total = 0;
  for (const FrameSample& s : samples) {
    // Example: a sample at twice the spread keeps 1/(1 + 16) = 1/17 of its weight.
    const double d = distance(s.colour, centre) / spread;
    const double weight = s.weight / (1 + d * d * d * d);  // smooth: no jump where a frame starts to disagree
    for (std::size_t c = 0; c < 4; ++c) sum[c] += static_cast<float>(s.colour[c] * weight);
    total += weight;
  }
  // Every weight is positive, so total is too and the division is defined.
  for (float& c : sum) c = static_cast<float>(c / total);
  return sum;
}

}  // namespace quorel
