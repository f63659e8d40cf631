#pragma once
// 4 x 4 matrices in the convention of the fixed-function GL matrix stack:
// 16 doubles, column-major (element row i, column j is entry 4j + i), points
// are column vectors multiplied on the right (p' = M p). Every *Mul operation
// replaces M by M x E, so the operation applied last acts first on a point.
// Angles of these operations are degrees.

#include <array>

#include "quorel/numbers.h"

namespace quorel {

using Matrix4 = std::array<double, 16>;
using Vector4 = std::array<double, 4>;

inline Matrix4 identityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
inline double& element(Matrix4& m, int row, int col) { return m[4 * col + row]; }
inline double element(const Matrix4& m, int row, int col) { return m[4 * col + row]; }

// a x b.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);
// m x v (inline: projecting a point needs only some of the rows).
inline Vector4 transform(const Matrix4& m, const Vector4& v) {
  Vector4 r{};
  for (int i = 0; i < 4; ++i)
    r[i] = element(m, i, 0) * v[0] + element(m, i, 1) * v[1] + element(m, i, 2) * v[2] + element(m, i, 3) * v[3];
  return r;
}

// The factors E of the *Mul operations below (inline: the pose fit builds
// them for every pose it tries, mostly about fixed axes).
inline Matrix4 scaleMatrix(float sx, float sy, float sz) {
  Matrix4 e = identityMatrix();
  element(e, 0, 0) = sx;
  element(e, 1, 1) = sy;
  element(e, 2, 2) = sz;
  return e;
}

inline Matrix4 translationMatrix(float tx, float ty, float tz) {
  Matrix4 e = identityMatrix();
  element(e, 0, 3) = tx;
  element(e, 1, 3) = ty;
  element(e, 2, 3) = tz;
  return e;
}

// Cosine and sine of an angle in degrees.
struct CosSin {
  double c, s;
};
CosSin cosSinOfDegrees(float degrees);

// Rotation about the axis (x, y, z) by the angle of the given cosine and sine.
inline Matrix4 rotationMatrix(const CosSin& angle, float x, float y, float z) {
  const double c = angle.c, s = angle.s, C = 1 - c;
  const double X = x, Y = y, Z = z;
  Matrix4 e = identityMatrix();
  element(e, 0, 0) = X * X * C + c;
  element(e, 0, 1) = X * Y * C - Z * s;
  element(e, 0, 2) = X * Z * C + Y * s;
  element(e, 1, 0) = X * Y * C + Z * s;
  element(e, 1, 1) = Y * Y * C + c;
  element(e, 1, 2) = Y * Z * C - X * s;
  element(e, 2, 0) = X * Z * C - Y * s;
  element(e, 2, 1) = Y * Z * C + X * s;
  element(e, 2, 2) = Z * Z * C + c;
  return e;
}

Matrix4 perspectiveMatrix(float fovy, float aspect, float zNear, float zFar);

void scaleMul(Matrix4& m, float sx, float sy, float sz);
void translateMul(Matrix4& m, float tx, float ty, float tz);
// Rotation by angle about the axis (x, y, z), which is used as given (callers
// pass unit axes).
void rotateMul(Matrix4& m, float angle, float x, float y, float z);
// GL perspective with f = cot(fovy / 2).
void perspectiveMul(Matrix4& m, float fovy, float aspect, float zNear, float zFar);
// The depth range of the pose model's projection, board cells before the camera.
inline constexpr float kPoseNear = 1.0f;
inline constexpr float kPoseFar = 1000.0f;
// perspectiveMul(m, fovy, 1, kPoseNear, kPoseFar): the projection of the pose model.
void perspectiveMulFixed(Matrix4& m, float fovy);
// rotateMul(m, angle, x, 0, z).
void rotateMulLocal(Matrix4& m, float angle, float x, float z);

// Gauss-Jordan elimination with scaled partial pivoting. Returns false, and
// leaves `inverse` untouched, when m is singular (a zero row or a zero pivot)
// or the result is not finite.
bool invertMatrix(const Matrix4& m, Matrix4& inverse);

}  // namespace quorel
