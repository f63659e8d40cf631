/*
 * cArray owns one aligned buffer of nx*ny*nz elements of type `type`. A copy duplicates the
 * buffer, a move takes it and leaves the source with no data, and init replaces shape and buffer
 * together. Every shape passes through checkedByteSize, so a bad type, a negative size or an
 * overflow raises instead of allocating.
 */
#include "quorel/carray.h"

#include <cstring>
#include <utility>

#include "quorel/aligned_alloc.h"
#include "quorel/error.h"

namespace quorel {

cArray::cArray(int32_t t, int32_t x, int32_t y, int32_t z) { init(t, x, y, z); }

cArray::cArray(const cArray& other) : nx(other.nx), ny(other.ny), nz(other.nz), type(other.type) {
  const int64_t bytes = other.byteSize();
  if (other.data_ == nullptr || bytes == 0) return;
  data_ = alignedAlloc(static_cast<std::size_t>(bytes));
  if (data_ == nullptr) raiseError("cArray: out of memory (%lld bytes)", static_cast<long long>(bytes));
  std::memcpy(data_, other.data_, static_cast<std::size_t>(bytes));
}

cArray::cArray(cArray&& other) noexcept
    : nx(other.nx), ny(other.ny), nz(other.nz), type(other.type), data_(std::exchange(other.data_, nullptr)) {}

cArray& cArray::operator=(const cArray& other) {
  if (this != &other) {
    // The copy is made first and then move-assigned, so if its allocation raises, this array keeps
    // its old contents.
    cArray copy(other);
    *this = std::move(copy);
  }
  return *this;
}

cArray& cArray::operator=(cArray&& other) noexcept {
  if (this != &other) {
    freeData();
    nx = other.nx;
    ny = other.ny;
    nz = other.nz;
    type = other.type;
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
}

cArray::~cArray() { freeData(); }

int64_t cArray::checkedByteSize(int32_t t, int64_t x, int64_t y, int64_t z) {
  if (!isElementType(t) || x < 0 || y < 0 || z < 0) return -1;
  // The element count must fit too: count() of a tEmpty array is still used.
  int64_t elements = 1;
  // Each dimension is multiplied in with an overflow check; a zero dimension gives 0 bytes, which
  // init stores as a null buffer.
  for (const int64_t d : {x, y, z}) {
    if (__builtin_mul_overflow(elements, d, &elements)) return -1;
  }
  int64_t bytes = 0;
  if (__builtin_mul_overflow(elements, int64_t{elementSize(t)}, &bytes)) return -1;
  return bytes;
}

void cArray::init(int32_t t, int32_t x, int32_t y, int32_t z) {
  const int64_t bytes = checkedByteSize(t, x, y, z);
  if (bytes < 0) raiseError("cArray: bad shape %s", typeName(t));
  // The new buffer is allocated before freeData, so a failed allocation raises with the old shape
  // and data untouched.
  void* fresh = nullptr;
  if (bytes > 0) {
    fresh = alignedAlloc(static_cast<std::size_t>(bytes));
    if (fresh == nullptr) raiseError("cArray: out of memory (%lld bytes)", static_cast<long long>(bytes));
  }
  freeData();
  nx = x;
  ny = y;
  nz = z;
  type = t;
  data_ = fresh;
}

void cArray::clear() {
  if (data_ != nullptr) std::memset(data_, 0, static_cast<std::size_t>(byteSize()));
}

void cArray::freeData() noexcept {
  alignedFree(data_);
  data_ = nullptr;
}

void* cArray::at(int32_t x, int32_t y, int32_t z) const {
  // The layout is row-major with x fastest: for nx=4, ny=3, element (1,2,0) is at index
  // (0*3+2)*4+1 = 9. No bounds are checked.
  const int64_t index = (int64_t{z} * ny + y) * nx + x;
  return static_cast<char*>(data_) + index * elementSize(type);
}

}  // namespace quorel
