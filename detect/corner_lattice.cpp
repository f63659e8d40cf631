#include "detect/corner_lattice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <utility>

namespace quorel {

using Imath::V2f;

namespace {

// A neighbour lies along an edge direction within this angle (20 degrees):
// the lens bends a grid line only slightly from one corner to the next.
const float kLinkCos = std::cos(0.35f);
// A link this much longer than the one opposite it skips a missed corner:
// neighbouring cells differ far less under any view the fit accepts.
constexpr float kLinkStretch = 1.6f;
// Nor is it this much longer than the corner's shortest link along its other
// edge direction: at the board's border no opposite link bounds it, and it
// may reach over the corners an object hides to the border's far end. A
// slanted view shortens one direction of the cells, never to a third.
constexpr float kLinkAcross = 3;
// Half way between a grid line and the next one.
constexpr float kHalfWay = 0.5f;
// The squares beside a link are sampled this share of the gap to the next
// grid line off it: inside the squares, clear of their far edges.
constexpr float kSideShare = 0.25f;

// Axes of a corner: +dir1, -dir1, +dir2, -dir2; axis a ^ 1 is opposite a,
// and a >> 1 names its family.
struct Node {
  V2f at;
  std::array<V2f, 4> axes{};
  std::array<int, 4> link{-1, -1, -1, -1};
};

V2f unit(V2f v) {
  const float length = planeLength(v.x, v.y);
  return length > 0 ? V2f(v.x / length, v.y / length) : V2f(0, 0);
}

float dot(V2f p, V2f q) { return p.x * q.x + p.y * q.y; }

// The distance of d from the line through the origin along unit axis.
float offAxis(V2f d, V2f axis) { return std::abs(d.x * axis.y - d.y * axis.x); }

int nearestAxis(const Node& n, V2f direction) {
  int best = 0;
  for (int a = 1; a < 4; ++a)
    if (dot(n.axes[a], direction) > dot(n.axes[best], direction)) best = a;
  return best;
}

// How far corner i's neighbours along its other direction lie off axis a
// (px): the gap to the next grid line; INFINITY without such a neighbour.
float lineGap(const std::vector<Node>& nodes, const std::array<int, 4>& nearest, std::size_t i, int a) {
  const V2f axis = nodes[i].axes[a];
  const int across = (a ^ 2) & ~1;
  float gap = INFINITY;
  for (const int b : {across, across + 1})
    if (nearest[b] >= 0) gap = std::min(gap, offAxis(nodes[nearest[b]].at - nodes[i].at, axis));
  return gap;
}

// Whether the link from p to q passes over a corner the search missed: a
// link between neighbours runs along one edge, the same two squares on its
// two sides all the way, while a link that skips a corner has the squares'
// colours swap half way. Compared a quarter and three quarters along, each
// side sampled `side` px off the link; a side outside the image tells
// nothing.
bool passesOverACorner(V2f p, V2f q, float side, const GrayView& gray) {
  const V2f along = q - p, normal = unit(V2f(-along.y, along.x)) * side;
  float across[2];
  for (int k = 0; k < 2; ++k) {
    const V2f at = p + along * (k == 0 ? 0.25f : 0.75f);
    const V2f left = at + normal, right = at - normal;
    for (const V2f& s : {left, right})
      if (!(s.x >= 0 && s.y >= 0 && s.x <= gray.width - 2 && s.y <= gray.height - 2)) return false;
    across[k] = gray.blockMean(left.y, left.x) - gray.blockMean(right.y, right.x);
  }
  return across[0] * across[1] < 0;
}

std::vector<Node> linkedNodes(const std::vector<CornerCluster>& clusters, const GrayView& gray) {
  std::vector<Node> nodes;
  for (const CornerCluster& c : clusters) {
    Node n;
    n.at = c.position();
    const V2f e1 = unit(c.dir1), e2 = unit(c.dir2);
    n.axes = {e1, -e1, e2, -e2};
    nodes.push_back(n);
  }
  const std::size_t count = nodes.size();
  std::vector<std::array<float, 4>> reach(count);
  for (std::size_t i = 0; i < count; ++i) {
    reach[i].fill(INFINITY);
    for (std::size_t j = 0; j < count; ++j) {
      const V2f d = nodes[j].at - nodes[i].at;
      const float length = planeLength(d.x, d.y);
      if (!(length > 0)) continue;
      for (int a = 0; a < 4; ++a)
        if (dot(d, nodes[i].axes[a]) > kLinkCos * length && length < reach[i][a]) {
          reach[i][a] = length;
          nodes[i].link[a] = static_cast<int>(j);
        }
    }
  }
  for (std::size_t i = 0; i < count; ++i)
    for (int a = 0; a < 4; ++a) {
      const int across = (a ^ 2) & ~1;  // the first axis of the other direction
      const float shortestAcross = std::min(reach[i][across], reach[i][across + 1]);
      if (reach[i][a] > kLinkStretch * reach[i][a ^ 1] || reach[i][a] > kLinkAcross * shortestAcross)
        nodes[i].link[a] = -1;
    }
  // Where an object hides the neighbour or the search missed it, the
  // nearest corner within the angle may lie a row and a column on (the
  // cells seen at a slant) or a cell further along. The first lies a whole
  // grid line off the axis, where a neighbour lies on it: the boundary is
  // half way. The second has the squares swap beside it.
  std::vector<std::array<int, 4>> kept(count);
  for (std::size_t i = 0; i < count; ++i) kept[i] = nodes[i].link;
  for (std::size_t i = 0; i < count; ++i)
    for (int a = 0; a < 4; ++a) {
      const int j = kept[i][a];
      if (j < 0) continue;
      const float gap = lineGap(nodes, kept[i], i, a);
      const float off = offAxis(nodes[j].at - nodes[i].at, nodes[i].axes[a]);
      const float side = kSideShare * (std::isfinite(gap) ? gap : reach[i][a]);
      if (off > kHalfWay * gap || passesOverACorner(nodes[i].at, nodes[j].at, side, gray)) nodes[i].link[a] = -1;
    }
  // Only links both corners agree on stay.
  std::vector<std::array<int, 4>> returned(count);
  for (std::size_t i = 0; i < count; ++i)
    for (int a = 0; a < 4; ++a) {
      const int j = nodes[i].link[a];
      returned[i][a] = j >= 0 && nodes[j].link[nearestAxis(nodes[j], -nodes[i].axes[a])] == static_cast<int>(i) ? j : -1;
    }
  for (std::size_t i = 0; i < count; ++i) nodes[i].link = returned[i];
  return nodes;
}

// A corner's position in the walk, and which of its axes point along +u and +v.
struct Place {
  int u = 0, v = 0;
  int uAxis = 0, vAxis = 2;
};

// next.uAxis, next.vAxis := the axes of `to` along here's +u and +v axes
// of `from`. Both families are assigned together, the pairing whose axes
// agree best: a corner whose edge directions are inexact (a soft frame's
// far rim, seen at half size) may have both nearer to one of its
// neighbour's, and one at a time would give it a single family for u and v.
void carryAxes(const Node& from, const Place& here, const Node& to, Place& next) {
  const V2f u = from.axes[here.uAxis], v = from.axes[here.vAxis];
  const float straight = std::abs(dot(to.axes[0], u)) + std::abs(dot(to.axes[2], v));
  const float swapped = std::abs(dot(to.axes[2], u)) + std::abs(dot(to.axes[0], v));
  const int uFamily = straight >= swapped ? 0 : 2, vFamily = 2 - uFamily;
  next.uAxis = dot(to.axes[uFamily], u) >= 0 ? uFamily : uFamily + 1;
  next.vAxis = dot(to.axes[vFamily], v) >= 0 ? vFamily : vFamily + 1;
}

struct Walk {
  std::vector<int> members;
  bool contradicted = false;
};

Walk walkFrom(int start, const std::vector<Node>& nodes, std::vector<int>& walkOf, std::vector<Place>& places,
              int walkIndex) {
  Walk walk;
  walkOf[start] = walkIndex;
  places[start] = Place{};
  std::deque<int> queue{start};
  while (!queue.empty()) {
    const int i = queue.front();
    queue.pop_front();
    walk.members.push_back(i);
    const Place& here = places[i];
    for (int a = 0; a < 4; ++a) {
      const int j = nodes[i].link[a];
      if (j < 0) continue;
      Place next = here;
      if (a == here.uAxis) next.u += 1;
      if (a == (here.uAxis ^ 1)) next.u -= 1;
      if (a == here.vAxis) next.v += 1;
      if (a == (here.vAxis ^ 1)) next.v -= 1;
      carryAxes(nodes[i], here, nodes[j], next);
      if (walkOf[j] < 0) {
        walkOf[j] = walkIndex;
        places[j] = next;
        queue.push_back(j);
      } else if (places[j].u != next.u || places[j].v != next.v) {
        walk.contradicted = true;
      }
    }
  }
  return walk;
}

// The walk as a grid of grid's board, rows along whichever of u and v spans
// as many positions as the board has rows; false when the spans are not the
// board's or two corners share a position.
bool placeOnGrid(const Walk& walk, const std::vector<Node>& nodes, const std::vector<Place>& places, CornerGrid& grid) {
  int uMin = places[walk.members[0]].u, uMax = uMin, vMin = places[walk.members[0]].v, vMax = vMin;
  for (const int i : walk.members) {
    uMin = std::min(uMin, places[i].u), uMax = std::max(uMax, places[i].u);
    vMin = std::min(vMin, places[i].v), vMax = std::max(vMax, places[i].v);
  }
  const int uSpan = uMax - uMin + 1, vSpan = vMax - vMin + 1;
  const BoardSize board = grid.board();
  const bool rowsAlongV = uSpan == board.columns && vSpan == board.rows;
  if (!rowsAlongV && !(uSpan == board.rows && vSpan == board.columns)) return false;
  CornerGrid placed = missingGrid(board);
  for (const int i : walk.members) {
    const int u = places[i].u - uMin, v = places[i].v - vMin;
    V2f& cell = rowsAlongV ? placed[v][u] : placed[u][v];
    if (isPresent(cell)) return false;
    cell = nodes[i].at;
  }
  grid = placed;
  return true;
}

}  // namespace

bool latticeGrid(const std::vector<CornerCluster>& clusters, const GrayView& gray, int minCorners, CornerGrid& grid) {
  if (clusters.size() > kLatticeMaxCorners) return false;
  const std::vector<Node> nodes = linkedNodes(clusters, gray);
  std::vector<int> walkOf(nodes.size(), -1);
  std::vector<Place> places(nodes.size());
  std::size_t bestSize = 0;
  CornerGrid best(grid.board());
  for (std::size_t start = 0; start < nodes.size(); ++start) {
    if (walkOf[start] >= 0) continue;
    const Walk walk = walkFrom(static_cast<int>(start), nodes, walkOf, places, static_cast<int>(start));
    CornerGrid placed(grid.board());
    if (walk.contradicted || walk.members.size() < std::max(bestSize + 1, static_cast<std::size_t>(std::max(minCorners, 1))) ||
        !placeOnGrid(walk, nodes, places, placed))
      continue;
    bestSize = walk.members.size();
    best = placed;
  }
  if (bestSize == 0) return false;
  std::vector<LineFit> noLines;
  numberGrid(best, gray, noLines, noLines);
  grid = best;
  return true;
}

}  // namespace quorel
