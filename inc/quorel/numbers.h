#pragma once
// The one spelling of pi in this code, and the one conversion between
// degrees and radians.

#include <numbers>

namespace quorel {

inline constexpr double kPi = std::numbers::pi;
inline constexpr float kPiF = std::numbers::pi_v<float>;

// Degrees to radians and radians to degrees, in double precision. The order
// of the operations is part of the result: a pose fitted through these
// angles depends on their last bit, and another order (dividing first, or
// one rounded factor such as pi / 180) differs there for a third of all
// inputs.
constexpr double radians(double degrees) { return degrees * kPi / 180; }
constexpr double degrees(double radians) { return radians / kPi * 180; }

}  // namespace quorel
