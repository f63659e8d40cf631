#include "detect/minimize.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace quorel {

namespace {

constexpr float kGolden = 1.618034f;         // growth of each bracket expansion
constexpr float kParabolicLimit = 100.0f;    // farthest parabolic step, in units of the last interval
constexpr float kTiny = 1e-20f;              // keeps the parabola's denominator off zero
constexpr int kMaxBracketSteps = 10000;      // far beyond where float values overflow
constexpr float kGoldenSection = 0.381966f;  // 2 - golden ratio
constexpr double kBrentAbsolute = 1e-10;     // absolute part of Brent's tolerance
constexpr int kMaxBrentSteps = 100;
constexpr float kLineTolerance = 2.0e-4f;
constexpr int kMaxPowellPasses = 400;

float withSign(float magnitude, float sign) { return sign >= 0 ? std::fabs(magnitude) : -std::fabs(magnitude); }

void copyInto(std::span<const float> from, std::span<float> to) {
  for (std::size_t i = 0; i < from.size(); ++i) to[i] = from[i];
}

// The line searches and the bracketing below are templates over the function
// they call, so that the pose fit's thousands of evaluations per frame reach
// the objective through one call instead of a chain of wrappers.

template <class Line>
Bracket bracketIn(float ax, float bx, Line& f) {
  float fa = f(ax), fb = f(bx);
  if (fb > fa) {
    std::swap(ax, bx);
    std::swap(fa, fb);
  }
  float cx = bx + kGolden * (bx - ax), fc = f(cx);
  for (int step = 0; fb > fc; ++step) {
    if (step == kMaxBracketSteps) raiseNumericFailure("bracketMinimum found no bracket");
    const float r = (bx - ax) * (fb - fc), q = (bx - cx) * (fb - fa);
    float u = bx - ((bx - cx) * q - (bx - ax) * r) / (2 * withSign(std::max(std::fabs(q - r), kTiny), q - r));
    const float ulim = bx + kParabolicLimit * (cx - bx);
    float fu;
    if ((bx - u) * (u - cx) > 0) {  // between bx and cx
      fu = f(u);
      if (fu < fc) return {bx, u, cx, fb, fu, fc};
      if (fu > fb) return {ax, bx, u, fa, fb, fu};
      u = cx + kGolden * (cx - bx);
      fu = f(u);
    } else if ((cx - u) * (u - ulim) > 0) {  // between cx and the limit
      fu = f(u);
      if (fu < fc) {
        bx = cx;
        cx = u;
        u = cx + kGolden * (cx - bx);
        fb = fc;
        fc = fu;
        fu = f(u);
      }
    } else if ((u - ulim) * (ulim - cx) >= 0) {  // at or beyond the limit
      u = ulim;
      fu = f(u);
    } else {
      u = cx + kGolden * (cx - bx);
      fu = f(u);
    }
    ax = bx, bx = cx, cx = u;
    fa = fb, fb = fc, fc = fu;
  }
  return {ax, bx, cx, fa, fb, fc};
}

template <class Line>
LineMinimum brentIn(float ax, float bx, float cx, Line& f, float tol) {
  float a = std::min(ax, cx), b = std::max(ax, cx);
  float x = bx, w = bx, v = bx;
  float fx = f(x), fw = fx, fv = fx;
  float d = 0, e = 0;
  for (int step = 0; step < kMaxBrentSteps; ++step) {
    const float xm = (a + b) / 2;
    const float tol1 = static_cast<float>(tol * std::fabs(x) + kBrentAbsolute), tol2 = 2 * tol1;
    if (std::fabs(x - xm) <= tol2 - (b - a) / 2) return {x, fx};
    bool golden = true;
    if (std::fabs(e) > tol1) {  // try a parabola through x, w, v
      const float r = (x - w) * (fx - fv);
      float q = (x - v) * (fx - fw);
      float p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      if (q > 0) p = -p;
      q = std::fabs(q);
      const float previous = e;
      e = d;
      if (!(std::fabs(p) >= std::fabs(q * previous / 2) || p <= q * (a - x) || p >= q * (b - x))) {
        golden = false;
        d = p / q;
        const float u = x + d;
        if (u - a < tol2 || b - u < tol2) d = withSign(tol1, xm - x);
      }
    }
    if (golden) {
      e = x >= xm ? a - x : b - x;
      d = kGoldenSection * e;
    }
    const float u = std::fabs(d) >= tol1 ? x + d : x + withSign(tol1, d);
    const float fu = f(u);
    if (fu <= fx) {
      (u >= x ? a : b) = x;
      v = w, w = x, x = u;
      fv = fw, fw = fx, fx = fu;
    } else {
      (u < x ? a : b) = u;
      if (fu <= fw || w == x) {
        v = w, w = u;
        fv = fw, fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  raiseNumericFailure("Too many iterations in brent");
}

// One line search: the objective along start + x * direction, in a scratch
// point of the same size.
template <class F>
class LineSearch {
 public:
  LineSearch(std::span<const float> start, std::span<const float> direction, F& f, std::span<float> scratch)
      : start_(start), direction_(direction), f_(f), scratch_(scratch) {}

  float operator()(float x) {
    for (std::size_t i = 0; i < start_.size(); ++i) scratch_[i] = start_[i] + x * direction_[i];
    return f_(std::span<const float>(scratch_));
  }

 private:
  std::span<const float> start_;
  std::span<const float> direction_;
  F& f_;
  std::span<float> scratch_;
};

template <class F>
float lineMinimizeIn(std::span<float> point, std::span<float> direction, F& f, std::span<float> scratch) {
  LineSearch<F> along(point, direction, f, scratch);
  const Bracket b = bracketIn(0, 1, along);
  const LineMinimum m = brentIn(b.ax, b.bx, b.cx, along, kLineTolerance);
  for (std::size_t i = 0; i < point.size(); ++i) {
    direction[i] *= m.xmin;
    point[i] += direction[i];
  }
  return m.value;
}

// The objective, with NaN turned into the failure: a NaN makes every
// comparison false and the passes would run to their limit.
class CheckedObjective {
 public:
  explicit CheckedObjective(const Objective& f) : f_(f) {}
  float operator()(std::span<const float> p) const {
    const float value = f_(p);
    if (std::isnan(value)) raiseNumericFailure("powell objective is not a number.");
    return value;
  }

 private:
  const Objective& f_;
};

// Powell's passes from `point` over the direction set `directions` (n rows
// of n, row i is direction i); on return point holds the minimum, directions
// the updated set. work: 4 n floats of scratch.
PowellResult powell(std::span<float> point, std::span<float> directions, float ftol, const Objective& f,
                    std::span<float> work) {
  const CheckedObjective checked(f);
  const std::size_t n = point.size();
  const auto direction = [&](std::size_t i) { return directions.subspan(i * n, n); };
  const std::span<float> pt = work.subspan(0, n), ptt = work.subspan(n, n), xit = work.subspan(2 * n, n),
                         scratch = work.subspan(3 * n, n);
  float fret = checked(point);
  copyInto(point, pt);
  for (int pass = 1;; ++pass) {
    const float fp = fret;
    std::size_t biggest = n;  // the direction of the largest decrease
    float largestDecrease = 0;
    for (std::size_t i = 0; i < n; ++i) {
      copyInto(direction(i), xit);
      const float before = fret;
      fret = lineMinimizeIn(point, xit, checked, scratch);
      if (std::fabs(before - fret) > largestDecrease) {
        largestDecrease = std::fabs(before - fret);
        biggest = i;
      }
    }
    if (2 * std::fabs(fp - fret) <= ftol * (std::fabs(fp) + std::fabs(fret))) return {pass, fret};
    if (pass == kMaxPowellPasses) raiseNumericFailure("powell exceeding maximum iterations.");
    for (std::size_t j = 0; j < n; ++j) {
      ptt[j] = 2 * point[j] - pt[j];
      xit[j] = point[j] - pt[j];
      pt[j] = point[j];
    }
    const float fptt = checked(ptt);
    if (fptt < fp) {
      const float t = 2 * (fp - 2 * fret + fptt) * (fp - fret - largestDecrease) * (fp - fret - largestDecrease) -
                      largestDecrease * (fp - fptt) * (fp - fptt);
      if (t < 0 && biggest < n) {
        fret = lineMinimizeIn(point, xit, checked, scratch);
        copyInto(direction(n - 1), direction(biggest));
        copyInto(xit, direction(n - 1));
      }
    }
  }
}

}  // namespace

Bracket bracketMinimum(float ax, float bx, const LineFunction& f) { return bracketIn(ax, bx, f); }

LineMinimum brent(float ax, float bx, float cx, const LineFunction& f, float tol) {
  return brentIn(ax, bx, cx, f, tol);
}

float lineMinimize(std::vector<float>& point, std::vector<float>& direction, const Objective& f) {
  std::vector<float> scratch(point.size());
  return lineMinimizeIn(std::span<float>(point), std::span<float>(direction), f, std::span<float>(scratch));
}

PowellResult powellFit(std::span<float> point, std::span<float> steps, float ftol, const Objective& f) {
  assert(steps.size() == point.size());
  const std::size_t n = point.size();
  // The point, the direction set (n rows), and powell's scratch in one block;
  // point and steps change only once the fit has succeeded.
  std::vector<float> block(n + n * n + 4 * n, 0.0f);
  const std::span<float> all(block), p = all.subspan(0, n), directions = all.subspan(n, n * n),
                                     work = all.subspan(n + n * n);
  copyInto(point, p);
  for (std::size_t i = 0; i < n; ++i) directions[i * n + i] = steps[i];
  const PowellResult result = powell(p, directions, ftol, f, work);
  for (std::size_t i = 0; i < n; ++i) {
    point[i] = p[i];
    steps[i] = directions[i * n + i];
  }
  return result;
}

}  // namespace quorel
