#pragma once
// Disjoint sets of the items 0 .. count - 1 (union-find with path halving):
// the connected parts of a surface.

#include <cstddef>
#include <numeric>
#include <vector>

namespace quorel {

class DisjointSets {
 public:
  explicit DisjointSets(std::size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0); }
  std::size_t root(std::size_t item) {
    while (parent_[item] != item) item = parent_[item] = parent_[parent_[item]];
    return item;
  }
  void join(std::size_t a, std::size_t b) { parent_[root(a)] = root(b); }

 private:
  std::vector<std::size_t> parent_;
};

}  // namespace quorel
