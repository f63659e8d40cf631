#pragma once
// The handle registry: GPU textures and CPU images are known by small
// numbers (1..2047) instead of pointers, and a few program-wide objects are
// found by an integer key ("globals"; key 0 is the GpuContext).
//
// The host makes one HandleTable at start-up and publishes it with
// set_handles; every Handle:: operation works on the published table.
// Numbers are reused last-in-first-out: a fresh table hands out 1, 2, 3, ...
// and a freed number is the next one handed out.
//
// Failures are thrown C strings, and nothing changes when one is raised:
//   "Handle::Invalid handle!!!"   a number outside 1..2047
//   "Handle::zero handle!!!"      a number whose slot is empty
//   "Handle::no free handle!!!"   alloc while all 2047 numbers are live
//   "Handle::no table!!!"         any Handle:: call before set_handles
//
// Module interface: a step library exports, with C linkage, a factory
// `create_<module>` returning a new cChain-derived step owned by the caller,
// `getTypeIn<module>` / `getTypeOut<module>` returning constant type strings
// such as "CPU::ANY" or "CPU::u_1x16", and shares the host's registry
// through `set_handles`.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

namespace quorel {

class cChain;

// value: a GPU texture's GL name (0 for CPU images); data: a CPU image's
// cArray or null. The record is owned by the table; what data points to is
// owned by the texture or image that allocated the number.
struct HandleRecord {
  int32_t value = 0;
  void* data = nullptr;
};

class HandleTable {
 public:
  static constexpr int32_t kMaxHandle = 2047;  // numbers 1..kMaxHandle; slot 0 unused

  HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  int32_t alloc();
  void free(int32_t number);
  HandleRecord& get(int32_t number);
  void swap(int32_t a, int32_t b);

  void setGlobal(void* object, int32_t key) { globals_[key] = object; }
  // Absent: the key is inserted with null and null is returned.
  void* getGlobal(int32_t key) { return globals_[key]; }
  void eraseGlobal(int32_t key) { globals_.erase(key); }

 private:
  std::unique_ptr<HandleRecord>& slot(int32_t number);

  std::array<std::unique_ptr<HandleRecord>, kMaxHandle + 1> slots_;
  std::deque<int32_t> freeNumbers_;
  std::map<int32_t, void*> globals_;
};

// Publishes `table` (not owned) as the registry of every Handle:: call;
// null withdraws it.
extern "C" void set_handles(HandleTable* table);

namespace Handle {
int32_t alloc();
void free(int32_t number);
HandleRecord& get(int32_t number);
void setData(int32_t number, void* data);
void* getData(int32_t number);
void setValue(int32_t number, int32_t value);
void swap(int32_t a, int32_t b);
void setGlobal(void* object, int32_t key);
void* getGlobal(int32_t key);
void eraseGlobal(int32_t key);
}  // namespace Handle

inline constexpr int32_t kGlobalGpuContext = 0;

// 1 for a type string containing "CPU", else 2 for "GPU", else 0.
int unitOfType(const char* typeString);
// The texture type code (1..15) of the first known format name the string
// contains, e.g. "CPU::u_1x16" -> 8, "CPU::f_1x32n" -> 3; 0 for none.
int formatOfType(const char* typeString);

// Signatures of the exported module functions.
using StepFactory = cChain* (*)();
using TypeStringFunction = const char* (*)();

}  // namespace quorel
