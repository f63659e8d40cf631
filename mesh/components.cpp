/*
 * Groups triangles into connected components in one scan. Each vertex keeps the set it was first
 * put in, and sets meet in a disjoint-set structure whose links always point to a smaller id, so
 * each root is its set's smallest id. At the end each triangle is named by the root of its first
 * corner's set.
 */
#include "mesh/components.h"

namespace quorel {

namespace {

class DisjointSets {
 public:
  int32_t make() {
    parent_.push_back(static_cast<int32_t>(parent_.size()));
    return parent_.back();
  }
  int32_t root(int32_t s) {
    while (parent_[s] != s) {
      parent_[s] = parent_[parent_[s]];  // halving keeps roots: a root is its set's smallest id
      s = parent_[s];
    }
    return s;
  }
  void join(int32_t a, int32_t b) {
    a = root(a);
    b = root(b);
    if (a == b) return;
    if (a < b) {
      parent_[b] = a;
    } else {
      parent_[a] = b;
    }
  }
  int32_t count() const { return static_cast<int32_t>(parent_.size()); }

 private:
  std::vector<int32_t> parent_;
};

}  // namespace

TriangleComponents findTriangleComponents(const int32_t* triangles, int32_t m, int32_t n) {
  DisjointSets sets;
  std::vector<int32_t> setOf(static_cast<std::size_t>(n), -1);  // -1: not visited yet
  for (int32_t t = 0; t < m; ++t) {
    const int32_t* c = triangles + 3 * static_cast<std::size_t>(t);
    // The number of corners already in a set chooses between a new set, extending one set, or
    // joining sets.
    const bool seen[3] = {setOf[c[0]] >= 0, setOf[c[1]] >= 0, setOf[c[2]] >= 0};
    const int visited = seen[0] + seen[1] + seen[2];
    if (visited == 0) {
      const int32_t s = sets.make();
      for (int k = 0; k < 3; ++k) setOf[c[k]] = s;
    } else if (visited == 1) {
      const int32_t s = setOf[c[seen[0] ? 0 : seen[1] ? 1 : 2]];
      for (int k = 0; k < 3; ++k) {
        if (!seen[k]) setOf[c[k]] = s;
      }
    } else if (visited == 2) {
      // Joins the two seen corners' sets; the fresh corner takes the set of a seen corner, 1 when
      // fresh is 0, else 0.
      const int fresh = !seen[0] ? 0 : !seen[1] ? 1 : 2;
      const int a = (fresh + 1) % 3, b = (fresh + 2) % 3;
      sets.join(setOf[c[a]], setOf[c[b]]);
      setOf[c[fresh]] = setOf[c[fresh == 0 ? 1 : 0]];
    } else {
      sets.join(setOf[c[0]], setOf[c[1]]);
      sets.join(setOf[c[1]], setOf[c[2]]);
    }
  }
  TriangleComponents out;
  // Counts every set created, joined ones included, so the number of components can be smaller.
  out.setCount = sets.count();
  out.ofTriangle.resize(static_cast<std::size_t>(m));
  // setOf holds first sets, not roots, so root() resolves joins here; all three corners end in one
  // set, so any corner would do.
  for (int32_t t = 0; t < m; ++t) out.ofTriangle[t] = sets.root(setOf[triangles[3 * static_cast<std::size_t>(t)]]);
  return out;
}

}  // namespace quorel
