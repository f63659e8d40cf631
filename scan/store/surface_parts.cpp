/*
 * Numbers the connected parts of a triangle mesh. Vertices that share a triangle are joined into
 * one set, and each triangle gets its set's number. Numbers start at 0 in the order in which the
 * triangles first reach each set.
 */
#include "scan/store/surface_parts.h"

#include <cstddef>
#include <numeric>

namespace quorel {

namespace {

// Disjoint sets of vertices, with path halving.
class VertexSets {
 public:
  explicit VertexSets(int32_t count) : parent_(static_cast<std::size_t>(count)) {
    std::iota(parent_.begin(), parent_.end(), 0);
  }
  // Path halving points each visited vertex at its grandparent, so later lookups along the same
  // path are shorter.
  int32_t root(int32_t v) {
    while (parent_[static_cast<std::size_t>(v)] != v) {
      int32_t& p = parent_[static_cast<std::size_t>(v)];
      p = parent_[static_cast<std::size_t>(p)];
      v = p;
    }
    return v;
  }
  void join(int32_t a, int32_t b) { parent_[static_cast<std::size_t>(root(a))] = root(b); }

 private:
  std::vector<int32_t> parent_;
};

}  // namespace

std::vector<int32_t> surfaceParts(const std::vector<int32_t>& triangles, int32_t vertices) {
  VertexSets sets(vertices);
  // Joining the first corner to the other two links all three corners. One or two trailing indices
  // that make no whole triangle are ignored.
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    sets.join(triangles[t], triangles[t + 1]);
    sets.join(triangles[t], triangles[t + 2]);
  }
  std::vector<int32_t> numberOfRoot(static_cast<std::size_t>(vertices), -1);
  std::vector<int32_t> parts;
  int32_t next = 0;
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    // Each index must lie in 0..vertices-1. With six vertices, the triangles {0,1,2}, {3,4,5} and
    // {2,3,4} share one root, so the result is {0, 0, 0}.
    int32_t& number = numberOfRoot[static_cast<std::size_t>(sets.root(triangles[t]))];
    if (number < 0) number = next++;
    parts.push_back(number);
  }
  return parts;
}

}  // namespace quorel
