#include "mesh/vertex_map.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iostream>

#include "error.h"

namespace {

constexpr float kGridPerUnit = 10000.0f;
// Scaled coordinates must stay below 2^63 to floor into an int64.
constexpr float kKeyLimit = 9.2e18f;

uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

uint64_t hashKey(const VertexMap::Key& k) {
  return mix(static_cast<uint64_t>(k[0]) * 0x9e3779b97f4a7c15ULL ^ mix(static_cast<uint64_t>(k[1])) ^
             (static_cast<uint64_t>(k[2]) << 21 | static_cast<uint64_t>(k[2]) >> 43));
}

}  // namespace

VertexMap::Key VertexMap::quantize(const float* position) {
  Key key;
  for (int a = 0; a < 3; ++a) {
    const float scaled = std::floor(position[a] * kGridPerUnit);
    if (!(std::fabs(scaled) < kKeyLimit)) raiseError("vertex coordinate %g cannot be welded", static_cast<double>(position[a]));
    key[a] = static_cast<int64_t>(scaled);
  }
  return key;
}

std::array<float, 3> VertexMap::snapped(const Key& key) {
  std::array<float, 3> p;
  for (int a = 0; a < 3; ++a) p[a] = static_cast<float>(static_cast<long double>(key[a]) / 10000.0L);
  return p;
}

VertexMap::VertexMap(std::size_t expected) {
  slots_.resize(std::bit_ceil(std::max<std::size_t>(16, expected * 2)));
}

std::size_t VertexMap::slotOf(const Key& key) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hashKey(key) & mask;
  while (slots_[i].used && slots_[i].key != key) i = (i + 1) & mask;
  return i;
}

void VertexMap::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  for (const Slot& s : old) {
    if (s.used) slots_[slotOf(s.key)] = s;
  }
}

int32_t VertexMap::insert(const float* position, int32_t index) {
  const Key key = quantize(position);
  std::size_t i = slotOf(key);
  if (slots_[i].used) return slots_[i].value;
  if ((count_ + 1) * 2 > slots_.size()) {
    grow();
    i = slotOf(key);
  }
  slots_[i] = {key, index, true};
  ++count_;
  return -1;
}

int32_t VertexMap::find(const float* position) const {
  const Slot& s = slots_[slotOf(quantize(position))];
  if (!s.used) {
    std::cerr << " " << position[0] << " " << position[1] << " " << position[2] << "not found\n";
    throw "error";
  }
  return s.value;
}

std::vector<float> VertexMap::renumber() {
  std::vector<Slot*> order;
  order.reserve(count_);
  for (Slot& s : slots_) {
    if (s.used) order.push_back(&s);
  }
  std::sort(order.begin(), order.end(), [](const Slot* a, const Slot* b) { return a->key < b->key; });
  std::vector<float> positions;
  positions.reserve(3 * order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i]->value = static_cast<int32_t>(i);
    const auto p = snapped(order[i]->key);
    positions.insert(positions.end(), p.begin(), p.end());
  }
  return positions;
}
