#include "scan/surface/convex_hull.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/scope_timer.h"

namespace quorel {

using Imath::V3f;

namespace {
constexpr double kInfinity = 1e99;                // the sentinel's coordinates and "no event"
constexpr double kCosTurn = 0.9950041652780258;   // cos 0.1
constexpr double kSinTurn = 0.09983341664682815;  // sin 0.1

const char* const kDegenerate = "rHill: degenerate point set";

// Lattice input (equal x, collinear projections, coplanar quadruples) makes
// turns vanish and event times tie, which the kinetic merge does not handle.
// Every point is moved by a fixed pseudo-random amount of about 1e-7 of the
// set's extent, near float resolution and far above double rounding, so the
// ties become strict while general input keeps its hull.
constexpr double kJitterFraction = 1e-7;

double jitter(std::size_t i, unsigned axis) {
  uint64_t h = (static_cast<uint64_t>(i) * 3u + axis + 1u) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<double>(h >> 11) / 9007199254740992.0 - 0.5;  // [-0.5, 0.5)
}

struct HullNode {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  HullNode* prev = nullptr;
  HullNode* next = nullptr;
};

// One hull computation: the node array, the two event arrays of 2n entries
// and the sentinel that ends every list. Nothing is allocated while the
// recursion runs.
class HullBuilder {
 public:
  explicit HullBuilder(std::size_t n) : nodes_(n), moved_(n), a_(2 * n), b_(2 * n) {
    sentinel_.x = sentinel_.y = sentinel_.z = kInfinity;
  }

  // Appends the lower-hull triangles of the points (z scaled by zSign).
  void appendLowerHull(const std::vector<V3f>& points, double zSign, std::vector<Triangle>& out) {
    const std::size_t n = nodes_.size();
    double extent = 0.0;
    for (const V3f& p : points)
      extent = std::max({extent, std::fabs(double{p.x}), std::fabs(double{p.y}), std::fabs(double{p.z})});
    const double step = kJitterFraction * std::max(extent, 1e-30);
    for (std::size_t i = 0; i < n; ++i) {
      const V3f& p = points[i];
      const double x = p.x + step * jitter(i, 0);
      const double y = p.y + step * jitter(i, 1);
      const double z = p.z + step * jitter(i, 2);
      moved_[i] = {x, y, z};
      nodes_[i] = HullNode{x * kCosTurn + y * kSinTurn, x * kSinTurn - y * kCosTurn, z * zSign};
    }
    sentinel_.prev = sentinel_.next = nullptr;
    HullNode* list = sortList(nodes_.data(), n);
    recurse(list, n, a_.data(), b_.data());
    for (std::size_t i = 0; i < a_.size() && a_[i] != &sentinel_; ++i) {
      HullNode* u = a_[i];
      if (isNode(u->prev) && isNode(u) && isNode(u->next)) out.push_back(facingOrigin(u));
      toggle(u);
    }
  }

 private:
  bool isNode(const HullNode* p) const { return p >= nodes_.data() && p < nodes_.data() + nodes_.size(); }
  int32_t indexOf(const HullNode* p) const { return static_cast<int32_t>(p - nodes_.data()); }

  // The triangle (prev, u, next), its first two corners swapped when its
  // normal (P0 - P1) x (P1 - P2) points away from the origin's side. The
  // moved points decide, so that slivers of lattice input still turn the
  // way their hull face does.
  Triangle facingOrigin(const HullNode* u) const {
    Triangle t{indexOf(u->prev), indexOf(u), indexOf(u->next)};
    const auto& p0 = moved_[static_cast<std::size_t>(t[0])];
    const auto& p1 = moved_[static_cast<std::size_t>(t[1])];
    const auto& p2 = moved_[static_cast<std::size_t>(t[2])];
    const double d[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
    const double e[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
    const double normal[3] = {d[1] * e[2] - d[2] * e[1], d[2] * e[0] - d[0] * e[2], d[0] * e[1] - d[1] * e[0]};
    double facing = 0.0;
    for (int a = 0; a < 3; ++a) facing += (p0[a] + p1[a] + p2[a]) * normal[a];
    if (facing > 0.0) std::swap(t[0], t[1]);
    return t;
  }

  double turn(const HullNode* p, const HullNode* q, const HullNode* r) const {
    if (p == &sentinel_ || q == &sentinel_ || r == &sentinel_) return 1.0;
    return (q->x - p->x) * (r->y - p->y) - (r->x - p->x) * (q->y - p->y);
  }

  double time(const HullNode* p, const HullNode* q, const HullNode* r) const {
    if (p == &sentinel_ || q == &sentinel_ || r == &sentinel_) return kInfinity;
    return ((q->x - p->x) * (r->z - p->z) - (r->x - p->x) * (q->z - p->z)) / turn(p, q, r);
  }

  // An event toggles the node's presence in its list.
  static void toggle(HullNode* u) {
    if (u->prev->next != u) {
      u->prev->next = u->next->prev = u;
    } else {
      u->prev->next = u->next;
      u->next->prev = u->prev;
    }
  }

  // Links the n nodes from `first` by ascending x (merge sort; on equal x the
  // node of the second half comes first), ended by the sentinel.
  HullNode* sortList(HullNode* first, std::size_t n) {
    if (n == 1) {
      first->next = &sentinel_;
      return first;
    }
    HullNode* a = sortList(first, n / 2);
    HullNode* b = sortList(first + n / 2, n - n / 2);
    HullNode head;
    HullNode* c = &head;
    do {
      if (a->x < b->x) {
        c = c->next = a;
        a = a->next;
      } else {
        c = c->next = b;
        b = b->next;
      }
    } while (c != &sentinel_);
    return head.next;
  }

  // The lower-hull movie of the n listed nodes: events in `a` (capacity 2n),
  // ended by the sentinel; `b` is scratch of the same size.
  void recurse(HullNode* list, std::size_t n, HullNode** a, HullNode** b) {
    if (n == 1) {
      a[0] = list->prev = list->next = &sentinel_;
      return;
    }
    const std::size_t half = n / 2;
    const std::size_t capacity = 2 * n;
    HullNode* u = list;
    for (std::size_t i = 1; i < half; ++i) u = u->next;
    HullNode* const mid = u->next;
    HullNode* v = mid;
    recurse(list, half, b, a);
    recurse(mid, n - half, b + 2 * half, a + 2 * half);

    // Bridge of the two initial hulls; u walks left and v right, each at
    // most across its own half, unless degenerate links make a cycle.
    for (std::size_t steps = 0;; ++steps) {
      if (steps > n) throw kDegenerate;
      if (turn(u, v, v->next) < 0) {
        v = v->next;
      } else if (turn(u->prev, u, v) < 0) {
        u = u->prev;
      } else {
        break;
      }
    }

    std::size_t i = 0;
    std::size_t j = 2 * half;
    std::size_t k = 0;
    auto record = [&](HullNode* w) {
      if (k + 1 >= capacity) throw kDegenerate;  // room for the closing sentinel
      a[k++] = w;
    };
    for (double old = -kInfinity;;) {
      const double t[6] = {time(b[i]->prev, b[i], b[i]->next),
                           time(b[j]->prev, b[j], b[j]->next),
                           time(u, u->next, v),
                           time(u->prev, u, v),
                           time(u, v->prev, v),
                           time(u, v, v->next)};
      int chosen = -1;
      double now = kInfinity;
      for (int l = 0; l < 6; ++l) {
        if (t[l] > old && t[l] < now) {
          chosen = l;
          now = t[l];
        }
      }
      if (chosen < 0) break;
      switch (chosen) {
        case 0:
          if (b[i]->x < u->x) record(b[i]);
          toggle(b[i++]);
          break;
        case 1:
          if (b[j]->x > v->x) record(b[j]);
          toggle(b[j++]);
          break;
        case 2:
          u = u->next;
          record(u);
          break;
        case 3:
          record(u);
          u = u->prev;
          break;
        case 4:
          v = v->prev;
          record(v);
          break;
        default:
          record(v);
          v = v->next;
          break;
      }
      old = now;
    }
    a[k] = &sentinel_;
    u->next = v;
    v->prev = u;

    // Back in time to the initial hull, so the caller can replay the movie.
    for (std::size_t x = k; x-- > 0;) {
      HullNode* w = a[x];
      if (w->x <= u->x || w->x >= v->x) {
        toggle(w);
        if (w == u) {
          u = u->prev;
        } else if (w == v) {
          v = v->next;
        }
      } else {
        u->next = w;
        w->prev = u;
        v->prev = w;
        w->next = v;
        if (w->x < mid->x) {
          u = w;
        } else {
          v = w;
        }
      }
    }
  }

  std::vector<HullNode> nodes_;
  std::vector<std::array<double, 3>> moved_;  // the input points after the tie-breaking move
  std::vector<HullNode*> a_;
  std::vector<HullNode*> b_;
  HullNode sentinel_;
};
}  // namespace

void rHill(const std::vector<V3f>& points, std::vector<Triangle>& triangles) {
  ScopeTimer timer("rHill");
  traceCount(points.size(), " n");
  triangles.clear();
  for (const V3f& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) raiseError("rHill: point is not finite");
  }
  if (!points.empty()) {
    HullBuilder builder(points.size());
    try {
      builder.appendLowerHull(points, 1.0, triangles);
      builder.appendLowerHull(points, -1.0, triangles);
    } catch (const char*) {
      triangles.clear();
      throw;
    }
  }
  traceCount(triangles.size(), " triangl.size()");
}

}  // namespace quorel
