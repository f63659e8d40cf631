#include "detect/minimize.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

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

// One line search: the objective along start + x * direction.
class LineSearch {
 public:
  LineSearch(const std::vector<float>& start, const std::vector<float>& direction, const Objective& f)
      : start_(start), direction_(direction), f_(f), scratch_(start.size()) {}

  float operator()(float x) {
    for (std::size_t i = 0; i < start_.size(); ++i) scratch_[i] = start_[i] + x * direction_[i];
    return f_(scratch_);
  }

 private:
  const std::vector<float>& start_;
  const std::vector<float>& direction_;
  const Objective& f_;
  std::vector<float> scratch_;
};

}  // namespace

Bracket bracketMinimum(float ax, float bx, const LineFunction& f) {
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

LineMinimum brent(float ax, float bx, float cx, const LineFunction& f, float tol) {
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

float lineMinimize(std::vector<float>& point, std::vector<float>& direction, const Objective& f) {
  LineSearch along(point, direction, f);
  const LineFunction line = [&along](float x) { return along(x); };
  const Bracket b = bracketMinimum(0, 1, line);
  const LineMinimum m = brent(b.ax, b.bx, b.cx, line, kLineTolerance);
  for (std::size_t i = 0; i < point.size(); ++i) {
    direction[i] *= m.xmin;
    point[i] += direction[i];
  }
  return m.value;
}

PowellResult powell(std::vector<float>& point, std::vector<std::vector<float>>& directions, float ftol,
                    const Objective& f) {
  // A NaN makes every comparison false and the passes would run to their limit.
  const Objective checked = [&f](std::span<const float> p) {
    const float value = f(p);
    if (std::isnan(value)) raiseNumericFailure("powell objective is not a number.");
    return value;
  };
  const std::size_t n = point.size();
  float fret = checked(point);
  std::vector<float> pt = point, ptt(n), xit(n);
  for (int pass = 1;; ++pass) {
    const float fp = fret;
    std::size_t biggest = n;  // the direction of the largest decrease
    float largestDecrease = 0;
    for (std::size_t i = 0; i < n; ++i) {
      xit = directions[i];
      const float before = fret;
      fret = lineMinimize(point, xit, checked);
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
        fret = lineMinimize(point, xit, checked);
        directions[biggest] = directions[n - 1];
        directions[n - 1] = xit;
      }
    }
  }
}

PowellResult powellFit(std::span<float> point, std::span<float> steps, float ftol, const Objective& f) {
  assert(steps.size() == point.size());
  const std::size_t n = point.size();
  std::vector<float> p(point.begin(), point.end());
  std::vector<std::vector<float>> directions(n, std::vector<float>(n, 0.0f));
  for (std::size_t i = 0; i < n; ++i) directions[i][i] = steps[i];
  const PowellResult result = powell(p, directions, ftol, f);
  for (std::size_t i = 0; i < n; ++i) {
    point[i] = p[i];
    steps[i] = directions[i][i];
  }
  return result;
}
