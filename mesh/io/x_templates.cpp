/*
 * Checks the numbers gathered for one .x template and converts them into float and int arrays,
 * reading positions from a borrowed vector. Every read goes through need, at or count, so data
 * that runs short becomes XTooFewNumbers. Out-of-range counts, indices and faces go through fail,
 * which records the position for failedAt before raising.
 */
#include "mesh/io/x_templates.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "quorel/error.h"

namespace quorel {

namespace {

// Clamps to infinity because converting a double beyond float's range to float is undefined; NaN
// passes through the cast.
float toFloat(double d) {
  if (d > FLT_MAX) return INFINITY;
  if (d < -FLT_MAX) return -INFINITY;
  return static_cast<float>(d);
}

}  // namespace

void XNumbers::fail(std::size_t i, const char* what) const {
  failedAt_ = i;
  raiseError("%s: %s", name_, what);
}

double XNumbers::at(std::size_t i) const {
  need(i + 1);
  return v_[i];
}

void XNumbers::need(std::size_t n) const {
  if (v_.size() < n) throw XTooFewNumbers{};
}

int32_t XNumbers::count(std::size_t i, int64_t limit) const {
  const double d = std::trunc(at(i));
  // NaN fails the negated test; trunc makes 2.9 a count of 2 and -0.5 a count of 0.
  if (!(d >= 0.0) || d > static_cast<double>(INT32_MAX)) fail(i, "count out of range");
  if (d > static_cast<double>(limit)) throw XTooFewNumbers{};
  return static_cast<int32_t>(d);
}

int32_t XNumbers::index(std::size_t i, int64_t limit) const {
  const double d = std::trunc(at(i));
  if (!(d >= 0.0) || d >= static_cast<double>(limit)) fail(i, "index out of range");
  return static_cast<int32_t>(d);
}

cArray XNumbers::floats(std::size_t first, int32_t nx, int32_t items) const {
  // The product is formed in size_t rather than int32 before need checks it.
  const std::size_t n = static_cast<std::size_t>(nx) * static_cast<std::size_t>(items);
  need(first + n);
  cArray a(tFloat, nx, items, 1);
  float* p = a.as<float>();
  for (std::size_t i = 0; i < n; ++i) p[i] = toFloat(v_[first + i]);
  return a;
}

void XNumbers::geometry(cArray& points, cArray& triangles, int32_t& declaredFaces) const {
  // Each point takes 3 numbers and each face at least 4, which bounds the counts.
  const int32_t n = count(0, static_cast<int64_t>(v_.size() / 3));
  points = floats(1, 3, n);
  std::size_t pos = 1 + 3 * static_cast<std::size_t>(n);
  const int32_t m = count(pos++, static_cast<int64_t>(v_.size() / 4));
  std::vector<int32_t> corners;
  for (int32_t f = 0; f < m; ++f) {
    const int32_t c = count(pos++, static_cast<int64_t>(v_.size()));
    // pos - 1 is the position of the corner count itself, which failedAt then reports.
    if (c < 3) fail(pos - 1, "a face has fewer than 3 corners");
    need(pos + static_cast<std::size_t>(c));
    const int32_t first = index(pos, n);
    int32_t previous = index(pos + 1, n);
    for (int32_t k = 2; k < c; ++k) {
      const int32_t next = index(pos + static_cast<std::size_t>(k), n);
      // Fan triangulation: the quad 0 1 2 3 gives (0,1,2) and (0,2,3).
      corners.insert(corners.end(), {first, previous, next});
      previous = next;
    }
    pos += static_cast<std::size_t>(c);
    if (corners.size() / 3 > INT32_MAX) fail(pos - 1, "too many triangles");
  }
  triangles.init(tInt, 3, static_cast<int32_t>(corners.size() / 3), 1);
  std::copy(corners.begin(), corners.end(), triangles.as<int32_t>());
  declaredFaces = m;
}

}  // namespace quorel
