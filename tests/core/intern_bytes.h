#pragma once
// Builds intern records byte by byte for tests, in either byte order, so a
// test states the bytes it means instead of trusting the writer.

#include <cstdint>
#include <cstring>
#include <string>

namespace quorel {

class Bytes {
 public:
  explicit Bytes(bool swapped = false) : swapped_(swapped) {}

  Bytes& u64(uint64_t v) { return number(&v, 8); }
  Bytes& i32(int32_t v) { return number(&v, 4); }
  Bytes& i16(int16_t v) { return number(&v, 2); }
  Bytes& f64(double v) { return number(&v, 8); }
  // int32 L, then the text and its zero (L = length + 1).
  Bytes& text(const std::string& s) {
    i32(static_cast<int32_t>(s.size() + 1));
    bytes_ += s;
    bytes_.push_back('\0');
    return *this;
  }
  Bytes& raw(const std::string& s) {
    bytes_ += s;
    return *this;
  }
  // One table entry: the name and its declared type.
  Bytes& entry(const std::string& name, int32_t type) { return text(name).i32(type); }
  // A namespace record head; size is the whole record's byte count.
  Bytes& mapHead(uint64_t size, int32_t count) { return u64(size).i32(11).i32(count); }

  const std::string& str() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  Bytes& number(const void* v, std::size_t n) {
    char b[8];
    std::memcpy(b, v, n);
    if (swapped_) {
      for (std::size_t i = 0; i < n / 2; ++i) std::swap(b[i], b[n - 1 - i]);
    }
    bytes_.append(b, n);
    return *this;
  }

  bool swapped_;
  std::string bytes_;
};

}  // namespace quorel
