/*
 * Builds the column-major GL-stack matrices and combines them. Each *Mul operation forms its
 * factor E and replaces m by multiply(m, E), so the factor added last acts first on a point. Every
 * angle passes through stackRadians, so all matrices round degrees alike.
 */
#include "geometry/matrix4.h"

#include <cmath>
#include <utility>

namespace quorel {

namespace {

// Degrees to radians dividing by 180 first (radians() multiplies by pi
// first): every matrix, and every pose fitted through them, rounds so.
double stackRadians(float degrees) { return degrees / 180.0 * kPi; }

// A pivot this small next to its row's scale is cancellation noise: the
// matrix is singular to double precision.
constexpr double kSingularRatio = 1e-12;

}  // namespace

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += element(a, i, k) * element(b, k, j);
      element(r, i, j) = s;
    }
  return r;
}

CosSin cosSinOfDegrees(float degrees) {
  const double a = stackRadians(degrees);
  return {std::cos(a), std::sin(a)};
}

Matrix4 perspectiveMatrix(float fovy, float aspect, float zNear, float zFar) {
  // f is cot(fovy / 2), taken as cos / sin; fovy 90 gives f = 1.
  const double half = stackRadians(fovy) / 2, f = std::cos(half) / std::sin(half);
  const double n = zNear, fa = zFar;
  Matrix4 e{};
  element(e, 0, 0) = f / aspect;
  element(e, 1, 1) = f;
  // With near 1 and far 1000, these map eye depth -1 to normalised z -1 and eye depth -1000 to +1.
  element(e, 2, 2) = (fa + n) / (n - fa);
  element(e, 2, 3) = 2 * fa * n / (n - fa);
  element(e, 3, 2) = -1;
  return e;
}

void scaleMul(Matrix4& m, float sx, float sy, float sz) { m = multiply(m, scaleMatrix(sx, sy, sz)); }

void translateMul(Matrix4& m, float tx, float ty, float tz) { m = multiply(m, translationMatrix(tx, ty, tz)); }

void rotateMul(Matrix4& m, float angle, float x, float y, float z) {
  m = multiply(m, rotationMatrix(cosSinOfDegrees(angle), x, y, z));
}

void perspectiveMul(Matrix4& m, float fovy, float aspect, float zNear, float zFar) {
  m = multiply(m, perspectiveMatrix(fovy, aspect, zNear, zFar));
}

void perspectiveMulFixed(Matrix4& m, float fovy) { perspectiveMul(m, fovy, 1, kPoseNear, kPoseFar); }

void rotateMulLocal(Matrix4& m, float angle, float x, float z) { rotateMul(m, angle, x, 0, z); }

bool invertMatrix(const Matrix4& m, Matrix4& inverse) {
  double a[4][8];
  double scale[4];
  // Each row's largest magnitude is its scale, so each pivot is compared relative to its own row.
  for (int i = 0; i < 4; ++i) {
    scale[i] = 0;
    for (int j = 0; j < 4; ++j) {
      a[i][j] = element(m, i, j);
      a[i][j + 4] = i == j ? 1 : 0;
      scale[i] = std::fmax(scale[i], std::fabs(a[i][j]));
    }
    if (!(scale[i] > 0)) return false;  // a zero (or NaN) row
  }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    double best = -1;
    for (int i = col; i < 4; ++i) {
      const double ratio = std::fabs(a[i][col]) / scale[i];
      // best starts at -1, so some row is always chosen; the threshold below rejects one that is
      // too small.
      if (ratio > best) best = ratio, pivot = i;
    }
    if (!(best > kSingularRatio)) return false;
    if (pivot != col) {
      std::swap(a[pivot], a[col]);
      std::swap(scale[pivot], scale[col]);
    }
    // Gauss-Jordan clears the column in every other row, above as well as below the pivot.
    for (int i = 0; i < 4; ++i) {
      if (i == col) continue;
      const double factor = a[i][col] / a[col][col];
      for (int j = col; j < 8; ++j) a[i][j] -= factor * a[col][j];
    }
  }
  Matrix4 result;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // The left half is now diagonal. inverse is assigned only after all 16 entries prove finite,
      // so a failure leaves it untouched.
      const double v = a[i][j + 4] / a[i][i];
      if (!std::isfinite(v)) return false;
      element(result, i, j) = v;
    }
  inverse = result;
  return true;
}

}  // namespace quorel
