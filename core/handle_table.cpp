/*
 * Hands out numbered records from 1 to kMaxHandle. Free numbers sit in a deque, and a freed number
 * goes to its front, so it is the next one reused. The free functions in Handle reach one table
 * installed through set_handles and raise until it is set. Any access to a number outside the
 * range, or to a number with no record, raises.
 */
#include <utility>

#include "quorel/error.h"
#include "quorel/handles.h"

namespace quorel {

HandleTable::HandleTable() {
  // Every number starts free in ascending order, so the first alloc returns 1.
  for (int32_t n = 1; n <= kMaxHandle; ++n) freeNumbers_.push_back(n);
}

std::unique_ptr<HandleRecord>& HandleTable::slot(int32_t number) {
  if (number < 1 || number > kMaxHandle) raiseError("Handle::Invalid handle!!!");
  auto& s = slots_[static_cast<std::size_t>(number)];
  if (!s) raiseError("Handle::zero handle!!!");
  return s;
}

int32_t HandleTable::alloc() {
  if (freeNumbers_.empty()) raiseError("Handle::no free handle!!!");
  const int32_t number = freeNumbers_.front();
  // The record is made before the number leaves the free list, so a failed allocation leaves the
  // number free.
  slots_[static_cast<std::size_t>(number)] = std::make_unique<HandleRecord>();
  freeNumbers_.pop_front();
  return number;
}

void HandleTable::free(int32_t number) {
  auto& s = slot(number);
  freeNumbers_.push_front(number);  // may throw: do it before the record goes
  s.reset();
}

HandleRecord& HandleTable::get(int32_t number) { return *slot(number); }

// Exchanges the records, so each number then refers to the other's data; both numbers must be live
// or slot raises.
void HandleTable::swap(int32_t a, int32_t b) {
  auto& first = slot(a);
  auto& second = slot(b);
  std::swap(first, second);
}

namespace {
HandleTable* registry = nullptr;

HandleTable& table() {
  if (registry == nullptr) raiseError("Handle::no table!!!");
  return *registry;
}
}  // namespace

extern "C" void set_handles(HandleTable* t) { registry = t; }

namespace Handle {
int32_t alloc() { return table().alloc(); }
void free(int32_t number) { table().free(number); }
HandleRecord& get(int32_t number) { return table().get(number); }
void setData(int32_t number, void* data) { get(number).data = data; }
void* getData(int32_t number) { return get(number).data; }
void setValue(int32_t number, int32_t value) { get(number).value = value; }
void swap(int32_t a, int32_t b) { table().swap(a, b); }
void setGlobal(void* object, int32_t key) { table().setGlobal(object, key); }
void* getGlobal(int32_t key) { return table().getGlobal(key); }
void eraseGlobal(int32_t key) { table().eraseGlobal(key); }
}  // namespace Handle

}  // namespace quorel
