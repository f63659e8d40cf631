/*
 * Tests the handle registry that Handle's static calls reach once a HandleTable is installed with
 * set_handles. It covers numbering from 1, last-in-first-out reuse of freed numbers and the
 * table's capacity. It also covers per-record value and data, swapping, errors on bad or empty
 * numbers, and named globals. The fixture installs a fresh table before each test and detaches it
 * afterwards. The last tests run with no table at all and check the text-only helpers formatOfType
 * and unitOfType. Every failure is checked by comparing the message text that thrown returns.
 */
#include "quorel/handles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/thrown.h"

namespace quorel {

namespace {

class HandlesTest : public ::testing::Test {
 protected:
  // SetUp makes table_ the table every static Handle call uses. TearDown detaches it, so a test
  // that uses no fixture finds no table left over from an earlier test.
  void SetUp() override { set_handles(&table_); }
  void TearDown() override { set_handles(nullptr); }
  // Each test gets its own table member, so allocation always restarts at 1.
  HandleTable table_;
};

TEST_F(HandlesTest, FreedNumbersAreReusedLastInFirstOut) {
  EXPECT_EQ(Handle::alloc(), 1);
  EXPECT_EQ(Handle::alloc(), 2);
  EXPECT_EQ(Handle::alloc(), 3);
  // Freeing 2 and then 1 puts 1 on top of the free stack. The next allocations therefore return 1,
  // then 2, and only after that the fresh number 4, since 3 is still live.
  Handle::free(2);
  Handle::free(1);
  EXPECT_EQ(Handle::alloc(), 1);
  EXPECT_EQ(Handle::alloc(), 2);
  EXPECT_EQ(Handle::alloc(), 4);
}

TEST_F(HandlesTest, FullTableRaisesAndStaysUsable) {
  int32_t last = 0;
  // The loop takes every number from 1 to kMaxHandle, so the last number handed out is 2047.
  for (int i = 0; i < HandleTable::kMaxHandle; ++i) last = Handle::alloc();
  EXPECT_EQ(last, 2047);
  EXPECT_EQ(thrown([] { Handle::alloc(); }), "Handle::no free handle!!!");
  // Number 700 is then the only free one, so the next allocation must return it.
  Handle::free(700);
  EXPECT_EQ(Handle::alloc(), 700);
}

TEST_F(HandlesTest, RecordsHoldValueAndDataAndNewRecordsAreBlank) {
  const int32_t a = Handle::alloc();
  int payload = 7;
  Handle::setValue(a, 42);
  Handle::setData(a, &payload);
  EXPECT_EQ(Handle::get(a).value, 42);
  EXPECT_EQ(Handle::getData(a), &payload);
  Handle::free(a);
  // Allocating again after the free gives back the same number, and its record starts blank: value
  // 0 and data nullptr.
  const int32_t again = Handle::alloc();
  ASSERT_EQ(again, a);
  EXPECT_EQ(Handle::get(again).value, 0);
  EXPECT_EQ(Handle::getData(again), nullptr);
}

TEST_F(HandlesTest, SwapExchangesRecords) {
  const int32_t a = Handle::alloc();
  const int32_t b = Handle::alloc();
  Handle::setValue(a, 10);
  Handle::setValue(b, 20);
  Handle::swap(a, b);
  EXPECT_EQ(Handle::get(a).value, 20);
  EXPECT_EQ(Handle::get(b).value, 10);
}

TEST_F(HandlesTest, BadNumbersRaiseAndChangeNothing) {
  const int32_t live = Handle::alloc();
  Handle::setValue(live, 5);
  const int32_t freed = Handle::alloc();
  Handle::free(freed);
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  // Numbers outside 1 to 2047 (0, 2048, -1, 4000, 9999) raise "Invalid handle". In-range numbers
  // with no live record raise "zero handle". The swap cases show the first argument is fully
  // checked before the second: an empty first argument fails as empty even though the second is
  // out of range.
  const Case cases[] = {
      {"free 0", [] { Handle::free(0); }, "Handle::Invalid handle!!!"},
      {"free 2048", [] { Handle::free(2048); }, "Handle::Invalid handle!!!"},
      {"get -1", [] { Handle::get(-1); }, "Handle::Invalid handle!!!"},
      {"free twice", [&] { Handle::free(freed); }, "Handle::zero handle!!!"},
      {"never allocated", [] { Handle::getData(100); }, "Handle::zero handle!!!"},
      {"setValue freed", [&] { Handle::setValue(freed, 1); }, "Handle::zero handle!!!"},
      {"setData out of range", [] { Handle::setData(4000, nullptr); }, "Handle::Invalid handle!!!"},
      {"swap live, invalid", [&] { Handle::swap(live, 9999); }, "Handle::Invalid handle!!!"},
      {"swap invalid, live", [&] { Handle::swap(0, live); }, "Handle::Invalid handle!!!"},
      {"swap empty before invalid", [&] { Handle::swap(freed, 9999); }, "Handle::zero handle!!!"},
  };
  for (const auto& c : cases) EXPECT_EQ(thrown(c.call), c.message) << c.what;
  EXPECT_EQ(Handle::get(live).value, 5);
  // The number freed earlier must still be on top of the free stack after all the rejected calls.
  EXPECT_EQ(Handle::alloc(), freed) << "the failed calls must not have touched the free numbers";
}

// A slot never set reads nullptr. Setting it again overwrites the pointer, and erasing it makes
// reads return nullptr again.
TEST_F(HandlesTest, GlobalsAreSetReadAndErased) {
  int context = 0;
  EXPECT_EQ(Handle::getGlobal(kGlobalGpuContext), nullptr);
  Handle::setGlobal(&context, kGlobalGpuContext);
  EXPECT_EQ(Handle::getGlobal(kGlobalGpuContext), &context);
  int other = 0;
  Handle::setGlobal(&other, kGlobalGpuContext);
  EXPECT_EQ(Handle::getGlobal(kGlobalGpuContext), &other);
  Handle::eraseGlobal(kGlobalGpuContext);
  EXPECT_EQ(Handle::getGlobal(kGlobalGpuContext), nullptr);
}

TEST(HandlesWithoutTable, EveryCallRaises) {
  // No fixture is used here, so the table is cleared explicitly. Every call, including the global
  // ones, then raises "no table".
  set_handles(nullptr);
  const std::function<void()> calls[] = {
      [] { Handle::alloc(); },        [] { Handle::free(1); },        [] { Handle::get(1); },
      [] { Handle::swap(1, 2); },     [] { Handle::getGlobal(0); },   [] { Handle::setGlobal(nullptr, 0); },
      [] { Handle::eraseGlobal(0); }, [] { Handle::setValue(1, 0); },
  };
  for (const auto& call : calls) EXPECT_EQ(thrown(call), "Handle::no table!!!");
}

TEST(TypeStrings, FormatOfEveryTypeString) {
  // Each listed type string maps to its code. A string not in the list, the empty string and a
  // null pointer all give 0.
  const std::pair<const char*, int> cases[] = {
      {"CPU::f_1x16", 1},  {"CPU::f_1x32", 2},  {"CPU::f_1x32n", 3}, {"CPU::f_4x16", 4},
      {"CPU::f_4x16n", 5}, {"CPU::f_4x32", 6},  {"CPU::f_4x32n", 7}, {"CPU::u_1x16", 8},
      {"CPU::u_1x16n", 9}, {"CPU::u_1x8", 10},  {"CPU::u_4x8", 11},  {"GPU::f_2x16", 12},
      {"GPU::u_2x16", 14}, {"GPU::f_2x32", 15}, {"CPU::ANY", 0},     {"", 0},
      {nullptr, 0},
  };
  // The failure message prints "null" in place of a null pointer, because streaming a null char
  // pointer is undefined.
  for (const auto& [text, code] : cases) EXPECT_EQ(formatOfType(text), code) << (text ? text : "null");
}

TEST(TypeStrings, UnitOfType) {
  // A "CPU" prefix gives 1 and a "GPU" prefix gives 2, and "CPU and GPU" still gives 1. Text
  // without a unit prefix, or a null pointer, gives 0.
  EXPECT_EQ(unitOfType("CPU::ANY"), 1);
  EXPECT_EQ(unitOfType("GPU::f_4x32"), 2);
  EXPECT_EQ(unitOfType("CPU and GPU"), 1);
  EXPECT_EQ(unitOfType("f_4x32"), 0);
  EXPECT_EQ(unitOfType(nullptr), 0);
}

}  // namespace

}  // namespace quorel
