#pragma once
// 4 x 4 matrices in the convention of the fixed-function GL matrix stack:
// 16 doubles, column-major (element row i, column j is entry 4j + i), points
// are column vectors multiplied on the right (p' = M p). Every *Mul operation
// replaces M by M x E, so the operation applied last acts first on a point.
// Angles of these operations are degrees.

#include <array>

#include "quorel/numbers.h"

using Matrix4 = std::array<double, 16>;
using Vector4 = std::array<double, 4>;

inline constexpr double kDegreesPerRadian = 57.29577951308232;

Matrix4 identityMatrix();
inline double& element(Matrix4& m, int row, int col) { return m[4 * col + row]; }
inline double element(const Matrix4& m, int row, int col) { return m[4 * col + row]; }

// a x b.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);
// m x v.
Vector4 transform(const Matrix4& m, const Vector4& v);

void scaleMul(Matrix4& m, float sx, float sy, float sz);
void translateMul(Matrix4& m, float tx, float ty, float tz);
// Rotation by angle about the axis (x, y, z), which is used as given (callers
// pass unit axes).
void rotateMul(Matrix4& m, float angle, float x, float y, float z);
// GL perspective with f = cot(fovy / 2).
void perspectiveMul(Matrix4& m, float fovy, float aspect, float zNear, float zFar);
// perspectiveMul(m, fovy, 1, 1, 1000): the projection of the pose model.
void perspectiveMulFixed(Matrix4& m, float fovy);
// rotateMul(m, angle, x, 0, z).
void rotateMulLocal(Matrix4& m, float angle, float x, float z);

// Gauss-Jordan elimination with scaled partial pivoting. Returns false, and
// leaves `inverse` untouched, when m is singular (a zero row or a zero pivot)
// or the result is not finite.
bool invertMatrix(const Matrix4& m, Matrix4& inverse);
