#pragma once
// VertexMap: positions snapped to a grid of 1e-4 units per axis.
//
// Grid key of (x, y, z): per coordinate floor(c * 10000) with the product
// rounded to float first, kept in 64 bits so that every finite coordinate
// below about 9.2e14 has a key. Keys order lexicographically over (x, y, z).
// The snapped position of a key is key / 10000 (the cell's low corner), so a
// vertex moves by at most 1e-4 per axis, toward minus infinity.
//
// Backed by an open-addressing hash table: insert and find cost O(1), and
// renumber() sorts only the distinct keys.

#include <array>
#include <cstdint>
#include <vector>

namespace quorel {

class VertexMap {
 public:
  using Key = std::array<int64_t, 3>;

  // The grid key. Raises when a coordinate is not finite or its scaled value
  // leaves the 64-bit range.
  static Key quantize(const float* position);
  // The low corner of the key's cell, rounded to float.
  static std::array<float, 3> snapped(const Key& key);

  // Sized for about `expected` keys; grows as needed.
  explicit VertexMap(std::size_t expected = 0);

  // Present key: returns its stored value and changes nothing. Absent: stores
  // key -> index and returns -1.
  int32_t insert(const float* position, int32_t index);
  // The stored value of the position's key. Absent: prints " x y z not found"
  // on the standard error and raises "error".
  int32_t find(const float* position) const;

  // Gives every key its rank in key order as its value (0, 1, ...) and
  // returns the snapped positions in that order, 3 floats each.
  std::vector<float> renumber();

  std::size_t size() const { return keys_.size(); }

 private:
  static constexpr int32_t kEmpty = -1;
  // The table slot holding `key`, or the empty slot where it belongs.
  std::size_t slotOf(const Key& key) const;
  void grow();

  std::vector<int32_t> table_;  // entry number per slot, kEmpty when free
  std::vector<Key> keys_;       // entries in insertion order
  std::vector<int32_t> values_;
};

}  // namespace quorel
