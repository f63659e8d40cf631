/*
 * Tests CTexture, a CPU-side image that registers a zero-filled cArray under a handle, and
 * CTextureRing, which holds frames plus a current image. The fixture installs a HandleTable with
 * set_handles before each test and removes it afterwards. nextHandle reports the number the table
 * gives out next. Tests use it to check that construction and destruction, including failed
 * construction, leave the table's numbering as they found it.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/thrown.h"
#include "handle_shortage.h"
#include "quorel/handles.h"
#include "quorel/texture.h"
#include "quorel/texture_stack.h"

namespace quorel {

namespace {

class CpuTextureTest : public ::testing::Test {
 protected:
  void SetUp() override { set_handles(&table_); }
  void TearDown() override { set_handles(nullptr); }
  HandleTable table_;
};

// Allocates one number and frees it at once, so the caller learns which number alloc gives out now
// without keeping it.
int nextHandle() {
  const int number = Handle::alloc();
  Handle::free(number);
  return number;
}

TEST_F(CpuTextureTest, EachClassHoldsAZeroFilledArrayOfItsShapeInTheRegistry) {
  const struct {
    int32_t type;
    int32_t elementType;
    // nx counts values per row, so the four-value types give 4 × 640 = 2560.
    int32_t nx;  // for a 640-wide image
  } rows[] = {{1, tHalf, 640},   {2, tFloat, 640},  {3, tFloat, 640},  {4, tHalf, 2560},  {5, tHalf, 2560},
              {6, tFloat, 2560}, {7, tFloat, 2560}, {8, tUshort, 640}, {9, tUshort, 640}, {10, tUchar, 640}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    CTexture image(row.type, 640, 480);
    EXPECT_EQ(image.formatId, row.type);
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
    // The handle's data pointer must be the image's own pixel array, and the handle's value must
    // be 0.
    const auto* pixels = static_cast<cArray*>(Handle::getData(image.handle));
    ASSERT_EQ(pixels, &image.pixels());
    EXPECT_EQ(Handle::get(image.handle).value, 0);
    EXPECT_EQ(pixels->type, row.elementType);
    EXPECT_EQ(pixels->nx, row.nx);
    EXPECT_EQ(pixels->ny, 480);
    EXPECT_EQ(pixels->nz, 1);
    const auto* bytes = static_cast<const unsigned char*>(pixels->data());
    // Every byte of the array must be zero, checked over byteSize.
    EXPECT_TRUE(std::all_of(bytes, bytes + pixels->byteSize(), [](unsigned char b) { return b == 0; }));
  }
}

TEST_F(CpuTextureTest, NamedClassesAreTheirType) {
  CTexture4x32 rgba(640, 480);
  CTexture_u1x16 grey(640, 480);
  EXPECT_EQ(rgba.pixels().nx, 2560);
  EXPECT_EQ(rgba.pixels().type, tFloat);
  EXPECT_EQ(grey.pixels().nx, 640);
  EXPECT_EQ(grey.pixels().type, tUshort);
}

TEST_F(CpuTextureTest, DestructionFreesTheHandleForReuse) {
  const int before = nextHandle();
  {
    CTexture image(kTexU1x16, 4, 4);
    // The image takes the number nextHandle saw. After the scope ends, the same number is handed
    // out again.
    EXPECT_EQ(image.handle, before);
  }
  EXPECT_EQ(nextHandle(), before);
}

// An unknown type or a size that does not fit raises before any handle is kept, so the next number
// is unchanged afterwards. For 1 << 29 pixels of four values, a row needs 2^31 values, one past
// the int32 range.
TEST_F(CpuTextureTest, RefusedImagesRaiseAndKeepNoHandle) {
  const int before = nextHandle();
  const struct {
    int32_t type, width, height;
    const char* message;
  } rows[] = {
      {11, 4, 4, "CTexture: no CPU class for type 11"},
      {0, 4, 4, "CTexture: no CPU class for type 0"},
      {kTexU1x16, -1, 4, "CTexture: bad size -1 x 4"},
      {kTexF4x32, 1 << 29, 2, "CTexture: bad size 536870912 x 2"},  // 4 values per pixel overflow a row
  };
  for (const auto& row : rows) {
    EXPECT_EQ(thrown([&] { CTexture image(row.type, row.width, row.height); }), row.message);
  }
  EXPECT_EQ(nextHandle(), before);
}

TEST_F(CpuTextureTest, ARingOfCountOneHoldsTwoImages) {
  // Even with a count of 1, the ring holds frame 0 and a separate current image. Any frame index
  // outside 0..count-1 raises.
  CTextureRing ring(640, 480, 1, kTexU1x16);
  ASSERT_NE(ring.frame(0), nullptr);
  ASSERT_NE(ring.current(), nullptr);
  EXPECT_NE(ring.frame(0), ring.current());
  for (const CTexture* image : {ring.frame(0), ring.current()}) {
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 480);
    EXPECT_EQ(image->formatId, kTexU1x16);
  }
  EXPECT_EQ(thrown([&] { ring.frame(1); }), "CTextureRing: image 1 outside 0..0");
  EXPECT_EQ(thrown([&] { ring.frame(-1); }), "CTextureRing: image -1 outside 0..0");
}

TEST_F(CpuTextureTest, ARingOfATypeWithoutCpuClassHoldsNulls) {
  // Type 12 has no CPU class, so every slot stays null instead of raising.
  CTextureRing ring(8, 8, 3, 12);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ring.frame(i), nullptr);
  EXPECT_EQ(ring.current(), nullptr);
}

TEST_F(CpuTextureTest, ARingThatFailsHalfWayGivesBackEveryHandle) {
  HandleShortage shortage(2);
  // Four frames and the current image need five numbers; the third fails.
  EXPECT_EQ(thrown([] { CTextureRing ring(4, 4, 4, kTexU1x8); }), "Handle::no free handle!!!");
  // After the throw, the two numbers the first two images took are free again.
  EXPECT_EQ(freeHandleCount(), 2);
}

}  // namespace

namespace {

// Unsetting the registry makes a new image raise "Handle::no table!!!". An image made earlier must
// still be destroyed without ending the process.
TEST(CpuTextureWithoutRegistry, AnImageOutlivingTheRegistryIsDestroyedQuietly) {
  HandleTable table;
  set_handles(&table);
  auto image = std::make_unique<CTexture>(kTexU1x8, 2, 2);
  set_handles(nullptr);
  EXPECT_EQ(thrown([] { CTexture another(kTexU1x8, 2, 2); }), "Handle::no table!!!");
  image.reset();  // must not end the process
}

}  // namespace

}  // namespace quorel
