#pragma once
// Derivative-free minimisers for the pose fit, in single precision: Powell's
// direction-set method whose line searches bracket the minimum (golden-section
// expansion with parabolic extrapolation) and then close in on it with
// Brent's method. Each minimisation keeps its state in local objects, so
// several may run at once and an objective may start another.
//
// Failures are thrown as NumericFailure (numeric_failure.h), never a program
// exit; their messages:
//   "powell exceeding maximum iterations."  400 passes without convergence
//   "powell objective is not a number."     the objective returned NaN
//   "Too many iterations in brent"          100 Brent steps without convergence
//   "bracketMinimum found no bracket"       the bracket kept growing

#include <functional>
#include <span>
#include <vector>

#include "detect/numeric_failure.h"

namespace quorel {

// Objective over a parameter vector (0-based).
using Objective = std::function<float(std::span<const float>)>;
// A function of one variable.
using LineFunction = std::function<float(float)>;

// ax < bx < cx or ax > bx > cx with fb <= fa and fb <= fc, except when the
// search stops at a NaN value, which the caller sees in fa, fb or fc.
struct Bracket {
  float ax, bx, cx;
  float fa, fb, fc;
};

// Walks downhill from ax towards bx until the function rises again.
Bracket bracketMinimum(float ax, float bx, const LineFunction& f);

struct LineMinimum {
  float xmin;   // abscissa of the minimum
  float value;  // f(xmin)
};

// Brent's method inside the bracket (ax, bx, cx) with bx between the other
// two and f(bx) below both; relative tolerance tol (plus 1e-10 absolute).
LineMinimum brent(float ax, float bx, float cx, const LineFunction& f, float tol);

// Minimum of f along `direction` from `point`: point += xmin * direction,
// direction *= xmin; returns the minimum value. Both vectors have f's size.
float lineMinimize(std::vector<float>& point, std::vector<float>& direction, const Objective& f);

struct PowellResult {
  int iterations;  // passes made
  float value;     // objective at the minimum
};

// Powell's method from `point` with the coordinate axes scaled by `steps` as
// the first direction set; stops when a pass lowers the value by a relative
// 2|fp - f| <= ftol (|fp| + |f|). point (in and out) receives the minimum,
// steps (in and out) the scale of each final direction along its own axis;
// a failure leaves both as they were. Sizes must agree (asserted).
PowellResult powellFit(std::span<float> point, std::span<float> steps, float ftol, const Objective& f);

}  // namespace quorel
