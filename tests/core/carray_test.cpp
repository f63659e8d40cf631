/*
 * Tests alignedAlloc and alignedFree together with cArray, a typed array of up to three dimensions
 * whose storage comes from that allocator. Blocks are expected to be 32-byte aligned and
 * zero-filled, and an unservable size gives null. cArray checks its byte size in 64 bits before
 * allocating, so a bad shape raises and leaves the current shape and data intact. Copies get their
 * own data, and init releases the old block.
 */
#include "quorel/carray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "quorel/aligned_alloc.h"
#include "support/thrown.h"

namespace quorel {

namespace {

bool aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 32 == 0; }

TEST(AlignedAlloc, ZeroFilledAndAlignedForManySizes) {
  // Sizes on either side of 32 are included, along with 0, which must still give a non-null,
  // freeable pointer.
  for (std::size_t n : {0u, 1u, 7u, 31u, 32u, 33u, 1000u, 4096u}) {
    auto* p = static_cast<unsigned char*>(alignedAlloc(n));
    ASSERT_NE(p, nullptr) << n;
    EXPECT_TRUE(aligned(p)) << n;
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(p[i], 0) << n;
    std::memset(p, 0xab, n);  // the whole block is writable
    alignedFree(p);
  }
  // Freeing null must be accepted.
  alignedFree(nullptr);
}

TEST(AlignedAlloc, SizeThatWouldOverflowGivesNull) {
  EXPECT_EQ(alignedAlloc(std::numeric_limits<std::size_t>::max()), nullptr);
  EXPECT_EQ(alignedAlloc(std::numeric_limits<std::size_t>::max() - 8), nullptr);
}

TEST(CArray, ShapeOffsetsAndZeroFill) {
  cArray a(tUshort, 4, 3, 2);
  EXPECT_EQ(a.byteSize(), 4 * 3 * 2 * 2);
  EXPECT_TRUE(aligned(a.data()));
  for (int i = 0; i < 24; ++i) EXPECT_EQ(a.as<uint16_t>()[i], 0);
  // x varies fastest, so element (1,2,1) of a 4x3x2 array sits at index (1*3+2)*4+1 = 21. At 2
  // bytes per ushort that is byte 42.
  EXPECT_EQ(static_cast<char*>(a.at(1, 2, 1)) - static_cast<char*>(a.data()), ((1 * 3 + 2) * 4 + 1) * 2);
}

TEST(CArray, ZeroDimensionHasNoData) {
  cArray a(tFloat, 0, 5, 1);
  EXPECT_EQ(a.byteSize(), 0);
  EXPECT_EQ(a.data(), nullptr);
}

TEST(CArray, BadShapesRaiseAndLeaveTheArrayUnchanged) {
  cArray a(tInt, 2, 2, 1);
  a.as<int32_t>()[3] = 9;
  struct Case {
    int32_t type, nx, ny, nz;
    const char* message;
  } cases[] = {{tInt, -1, 1, 1, "cArray: bad shape tInt"},
               {tInt, 1, -5, 1, "cArray: bad shape tInt"},
               {tString, 1, 1, 1, "cArray: bad shape tString"},
               {-2, 1, 1, 1, "cArray: bad shape tUnknown"},
               {tDouble, 1 << 30, 1 << 30, 1 << 30, "cArray: bad shape tDouble"}};
  for (const auto& c : cases) {
    // The same array is reused across cases, so each failed init must leave nx, type and element 3
    // as set above.
    EXPECT_EQ(thrown([&] { a.init(c.type, c.nx, c.ny, c.nz); }), c.message);
    EXPECT_EQ(a.nx, 2);
    EXPECT_EQ(a.type, tInt);
    EXPECT_EQ(a.as<int32_t>()[3], 9);
  }
}

TEST(CArray, CheckedByteSizeIn64Bits) {
  // 2^20 * 2^10 * 4 doubles of 8 bytes is 2^35, which fits. 2^40 * 2^20 * 8 * 8 is 2^66, which
  // does not, so the result is -1.
  EXPECT_EQ(cArray::checkedByteSize(tDouble, 1 << 20, 1 << 10, 4), int64_t{8} << 32);
  EXPECT_EQ(cArray::checkedByteSize(tDouble, int64_t{1} << 40, int64_t{1} << 20, 8), -1);
  EXPECT_EQ(cArray::checkedByteSize(tEmpty, 5, 5, 5), 0);
  EXPECT_EQ(cArray::checkedByteSize(tEmpty, 0x7fffffff, 0x7fffffff, 0x7fffffff), -1) << "count() would overflow";
}

TEST(CArray, CopiesAreDeepAndSelfAssignmentIsHarmless) {
  cArray a(tFloat, 3, 1, 1);
  a.as<float>()[2] = 2.5f;
  cArray b = a;
  b.as<float>()[2] = 7.0f;
  EXPECT_EQ(a.as<float>()[2], 2.5f);
  cArray& alias = a;
  // This is self-assignment through a reference, which must keep the data.
  a = alias;
  EXPECT_EQ(a.as<float>()[2], 2.5f);
  a = b;
  EXPECT_EQ(a.as<float>()[2], 7.0f);
  a.clear();
  // clear() zeroes the elements but keeps the shape, so index 2 is still readable.
  EXPECT_EQ(a.as<float>()[2], 0.0f);
}

TEST(CArray, InitReplacesOldDataWithoutLeaking) {
  cArray a(tUchar, 100, 1, 1);
  a.init(tInt, 4, 4, 1);  // LeakSanitizer would report the first block if it were kept
  EXPECT_EQ(a.byteSize(), 64);
}

}  // namespace

}  // namespace quorel
