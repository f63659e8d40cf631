// A tree written in the other byte order reads back value for value.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "intern_fixture.h"
#include "tree_equal.h"

namespace quorel {

namespace {

// Turns a native intern record into the other byte order: walks the records
// as the format lays them out and reverses every number in place, leaving
// text bytes and 1-byte values as they are. Written from the format's
// layout, not with the reader's code, so it cannot share a reader's fault.
class ByteReverser {
 public:
  explicit ByteReverser(std::string bytes) : b_(std::move(bytes)) {}

  std::string reversedRecord() {
    map();
    EXPECT_EQ(pos_, b_.size());
    return b_;
  }

 private:
  // Reverses the next n bytes; returns the native int32 they held when n is 4.
  int32_t flip(std::size_t n) {
    int32_t native = 0;
    if (n == 4) std::memcpy(&native, &b_[pos_], 4);
    std::reverse(b_.begin() + static_cast<std::ptrdiff_t>(pos_), b_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return native;
  }
  void text() { pos_ += static_cast<std::size_t>(flip(4)); }

  void map() {
    flip(8);  // size
    flip(4);  // tag
    const int32_t count = flip(4);
    std::vector<int32_t> types;
    for (int32_t i = 0; i < count; ++i) {
      text();
      types.push_back(flip(4));
    }
    for (int32_t type : types) payload(type);
  }

  void payload(int32_t type) {
    switch (type) {
      case tChar:
      case tUchar: pos_ += 1; break;
      case tShort:
      case tUshort:
      case tHalf: flip(2); break;
      case tInt:
      case tUint:
      case tFloat: flip(4); break;
      case tDouble: flip(8); break;
      case tString: text(); break;
      case tNameSpace: map(); break;
      case tArray: array(); break;
      case tNameSpaceArray: {
        flip(4);  // tag
        const int32_t count = flip(4);
        for (int32_t i = 0; i < count; ++i) map();
        break;
      }
      default: break;
    }
  }

  void array() {
    flip(4);  // tag
    const int64_t nx = flip(4), ny = flip(4), nz = flip(4);
    const int32_t type = flip(4);
    const std::size_t width = type == tDouble                                     ? 8
                              : type == tInt || type == tUint || type == tFloat   ? 4
                              : type == tShort || type == tUshort || type == tHalf ? 2
                              : type == tChar || type == tUchar                   ? 1
                                                                                  : 0;
    for (int64_t i = 0; i < nx * ny * nz; ++i) flip(width);
  }

  std::string b_;
  std::size_t pos_ = 0;
};

TEST(InternByteOrder, ReversedTreeOfEveryTypeReadsBackValueForValue) {
  const pnt original = everyTypeTree();
  const std::string native = internBytes(original);
  const std::string reversed = ByteReverser(native).reversedRecord();
  ASSERT_NE(reversed, native);
  pnt back;
  ASSERT_NO_THROW(back = readInternBytes(reversed));
  EXPECT_EQ(treeDifference(back, original), "");
  EXPECT_EQ(internBytes(back), native);  // written again in this machine's order
}

}  // namespace

}  // namespace quorel
