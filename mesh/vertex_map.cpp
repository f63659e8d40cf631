/*
 * Welds vertex positions by snapping each one to a grid cell key and mapping each distinct key to
 * an int value through a linear-probing hash table. table_ holds entry numbers into keys_ and
 * values_, which grow in insertion order. insert keeps the table at most half full by doubling it.
 * renumber sorts the distinct keys, replaces each value with the key's rank and returns the
 * snapped positions in rank order, so a later find yields that rank.
 */
#include "mesh/vertex_map.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iostream>

#include "quorel/error.h"

namespace quorel {

namespace {

constexpr float kGridPerUnit = 10000.0f;
// Scaled coordinates must stay below 2^63 to floor into an int64.
constexpr float kKeyLimit = 9.2e18f;

// Xor-shifts and multiplies so that high input bits reach the low bits that slotOf keeps with its
// mask.
uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// The three coordinates enter differently (x multiplied, y mixed, z rotated by 21 bits), so
// permuted coordinates usually land in different slots.
uint64_t hashKey(const VertexMap::Key& k) {
  return mix(static_cast<uint64_t>(k[0]) * 0x9e3779b97f4a7c15ULL ^ mix(static_cast<uint64_t>(k[1])) ^
             (static_cast<uint64_t>(k[2]) << 21 | static_cast<uint64_t>(k[2]) >> 43));
}

bool sameKey(const VertexMap::Key& a, const VertexMap::Key& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

}  // namespace

VertexMap::Key VertexMap::quantize(const float* position) {
  Key key;
  for (int a = 0; a < 3; ++a) {
    // floor rounds toward minus infinity: -0.00005 scales to -0.5 and gets key -1, whose snapped
    // value is -1e-4.
    const float scaled = std::floor(position[a] * kGridPerUnit);
    // The negated test also rejects NaN, since every comparison with NaN is false.
    if (!(std::fabs(scaled) < kKeyLimit))
      raiseError("vertex coordinate %g cannot be welded", static_cast<double>(position[a]));
    key[a] = static_cast<int64_t>(scaled);
  }
  return key;
}

std::array<float, 3> VertexMap::snapped(const Key& key) {
  std::array<float, 3> p;
  // Dividing in long double rounds only once, when the result becomes a float.
  for (int a = 0; a < 3; ++a) p[a] = static_cast<float>(static_cast<long double>(key[a]) / 10000.0L);
  return p;
}

// A power-of-two size lets slotOf mask instead of taking a remainder, with at least 16 slots;
// expected 1000 gives 1024.
VertexMap::VertexMap(std::size_t expected) : table_(std::bit_ceil(std::max<std::size_t>(16, expected)), kEmpty) {
  // Reserving touches no pages, so a generous guess costs nothing.
  keys_.reserve(expected);
  values_.reserve(expected);
}

std::size_t VertexMap::slotOf(const Key& key) const {
  const std::size_t mask = table_.size() - 1;
  // Probing ends only because insert never lets the table fill past half.
  std::size_t i = hashKey(key) & mask;
  while (table_[i] != kEmpty && !sameKey(keys_[static_cast<std::size_t>(table_[i])], key)) i = (i + 1) & mask;
  return i;
}

void VertexMap::grow() {
  // Entries keep their numbers; only their slots in the doubled table change.
  table_.assign(table_.size() * 2, kEmpty);
  for (std::size_t e = 0; e < keys_.size(); ++e) table_[slotOf(keys_[e])] = static_cast<int32_t>(e);
}

int32_t VertexMap::insert(const float* position, int32_t index) {
  const Key key = quantize(position);
  std::size_t i = slotOf(key);
  // Duplicate key: the first index stays and the new one is dropped.
  if (table_[i] != kEmpty) return values_[static_cast<std::size_t>(table_[i])];
  // With 16 slots the 8th key still fits (8 x 2 = 16), while the 9th doubles the table to 32.
  if ((keys_.size() + 1) * 2 > table_.size()) {
    grow();
    // The slot found before growing belongs to the old table.
    i = slotOf(key);
  }
  table_[i] = static_cast<int32_t>(keys_.size());
  keys_.push_back(key);
  values_.push_back(index);
  return -1;
}

int32_t VertexMap::find(const float* position) const {
  const int32_t entry = table_[slotOf(quantize(position))];
  if (entry == kEmpty) {
    std::cerr << " " << position[0] << " " << position[1] << " " << position[2] << "not found\n";
    raiseError("error");
  }
  return values_[static_cast<std::size_t>(entry)];
}

std::vector<float> VertexMap::renumber() {
  // Sorting the keys together with their entry numbers keeps the sort's memory access sequential.
  std::vector<std::pair<Key, int32_t>> order(keys_.size());
  for (std::size_t e = 0; e < order.size(); ++e) order[e] = {keys_[e], static_cast<int32_t>(e)};
  // std::array compares lexicographically over x, y, z. Keys are distinct, so there are no ties.
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<float> positions(3 * order.size());
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    // values_ is indexed by entry number, so each entry's value becomes its rank.
    values_[static_cast<std::size_t>(order[rank].second)] = static_cast<int32_t>(rank);
    const auto p = snapped(order[rank].first);
    std::copy(p.begin(), p.end(), positions.begin() + static_cast<std::ptrdiff_t>(3 * rank));
  }
  return positions;
}

}  // namespace quorel
