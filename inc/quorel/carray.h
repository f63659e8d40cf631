#pragma once
// cArray: a 3-D block of numbers of one element type (codes 0..9).
// Element (x, y, z) lies at byte ((z * ny + y) * nx + x) * elementSize(type).
// Data is 32-byte aligned and zero-filled when made; copies are deep.

#include <cstdint>

#include "quorel/type_codes.h"

namespace quorel {

class BIO;

class cArray {
 public:
  // 1 x 1 x 1 of tEmpty, no data.
  cArray() = default;
  cArray(int32_t type, int32_t nx, int32_t ny, int32_t nz);
  cArray(const cArray& other);
  cArray(cArray&& other) noexcept;
  cArray& operator=(const cArray& other);
  cArray& operator=(cArray&& other) noexcept;
  ~cArray();

  // Replaces the shape and the data by new zero-filled data (none when the
  // byte size is 0). Raises on an element type outside 0..9, a negative
  // dimension, a byte size that does not fit in 63 bits, or a heap refusal;
  // the array is unchanged then.
  void init(int32_t type, int32_t nx, int32_t ny, int32_t nz);

  // Sets every data byte to 0.
  void clear();
  void freeData() noexcept;

  int64_t count() const { return int64_t{nx} * ny * nz; }
  int64_t byteSize() const { return count() * elementSize(type); }
  void* data() const { return data_; }
  template <class T>
  T* as() const {
    return static_cast<T*>(data_);
  }
  // Address of element (x, y, z); callers keep every index in range.
  void* at(int32_t x, int32_t y, int32_t z) const;

  // Byte size of an nx x ny x nz array of `type`, or -1 when a dimension is
  // negative, the type is no element type, or the element count or the size
  // overflows 63 bits.
  static int64_t checkedByteSize(int32_t type, int64_t nx, int64_t ny, int64_t nz);

  // Intern format (intern.h): one array record of 20 + byteSize() bytes.
  void write(BIO& out) const;
  void read(BIO& in);
  int64_t serialSize() const;

  int32_t nx = 1;
  int32_t ny = 1;
  int32_t nz = 1;
  int32_t type = tEmpty;

 private:
  void* data_ = nullptr;
};

}  // namespace quorel
