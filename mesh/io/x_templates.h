#pragma once
// Turning the numbers collected for one .x template into tree arrays. Every
// count is checked against the numbers really collected and every index
// against its array. A count that is negative, not a number or beyond int32,
// an index out of its array and a face of fewer than 3 corners raise
// "<template>: <what>" (failedAt() then names the offending number);
// numbers that do not cover the counts throw XTooFewNumbers, so that the
// reader can skip that one template.

#include <cstdint>
#include <optional>
#include <vector>

#include "quorel/carray.h"

namespace quorel {

// The numbers of a template do not cover its counts.
struct XTooFewNumbers {};

class XNumbers {
 public:
  XNumbers(const std::vector<double>& values, const char* templateName) : v_(values), name_(templateName) {}

  // A count at position i: a whole number in 0 .. INT32_MAX, and at most
  // `limit` (what the collected numbers can hold; more is XTooFewNumbers).
  int32_t count(std::size_t i, int64_t limit) const;
  // `n` numbers from position `first` as floats (rounded; out of float
  // range becomes infinity), `nx` per item.
  cArray floats(std::size_t first, int32_t nx, int32_t items) const;
  // Position i as an index in 0 .. limit - 1.
  int32_t index(std::size_t i, int64_t limit) const;
  // At least `n` numbers are there, else XTooFewNumbers.
  void need(std::size_t n) const;

  // "N; N points x;y;z; M; M faces c;i0,...,ic-1;": the points (tFloat
  // 3 x N) and the faces fan-triangulated (tInt 3 x triangles), indices
  // below N. `declaredFaces` receives M.
  void geometry(cArray& points, cArray& triangles, int32_t& declaredFaces) const;

  std::size_t size() const { return v_.size(); }
  // Position of the number that made the last raise, if a number did.
  std::optional<std::size_t> failedAt() const { return failedAt_; }

 private:
  [[noreturn]] void fail(std::size_t i, const char* what) const;
  double at(std::size_t i) const;

  const std::vector<double>& v_;
  const char* name_;
  mutable std::optional<std::size_t> failedAt_;
};

}  // namespace quorel
