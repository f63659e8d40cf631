#pragma once
// The variant tree: every configuration, event, step message, detection
// result, mesh and saved scan is one of these.
//
//   varitype          a type code (TypeCode) and its payload
//   pnt               a counted handle to a varitype; empty handle = null
//   cNameSpace        map name -> NsEntry, ordered by unsigned bytes
//   NsEntry           {declared type code; pnt value}
//   cNameSpaceArray   ordered list of pnt, each holding a map ("nsa")
//
// Copies of scalars, strings and arrays are deep; copies of maps and lists
// are shallow (children shared) unless a deep copy is asked for. Counting is
// not thread-safe: trees belong to the one program thread.
//
// Failures are thrown C strings: "varitype::getv() type error!",
// "[name] not found", "[name] already found", "MustBe pnt ", "MustBe nsa ".

#include <Imath/half.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "quorel/carray.h"
#include "quorel/type_codes.h"

namespace quorel {

class BIO;
class varitype;
class cNameSpace;
class cNameSpaceArray;
struct Holder;

class pnt {
 public:
  pnt() noexcept = default;
  // Wraps a new value in a fresh holder with count 1.
  explicit pnt(varitype value);
  pnt(const pnt& other) noexcept;
  pnt(pnt&& other) noexcept;
  // Shares the other's holder; the new holder is taken before the old one is
  // released, so `h = h.child("x")` on the last reference is safe.
  pnt& operator=(const pnt& other) noexcept;
  pnt& operator=(pnt&& other) noexcept;
  ~pnt();

  // A handle to a new value of `code` with its default (0, "", empty map,
  // 1x1x1 tEmpty array, empty list); empty for code 0 or above 13.
  static pnt make(int32_t code);

  void clear() noexcept;
  void assign(const pnt& other) noexcept { *this = other; }
  // Replaces what this handle refers to by a new default value of `code`;
  // other handles keep the old value. Code 0 or above 13: no change.
  pnt& create(int32_t code);

  bool empty() const noexcept { return holder_ == nullptr; }
  explicit operator bool() const noexcept { return holder_ != nullptr; }
  bool sameHolder(const pnt& other) const noexcept { return holder_ == other.holder_; }
  int32_t useCount() const noexcept;
  // The value, or null for an empty handle.
  varitype* value() const noexcept;
  // The value's type code; tEmpty for an empty handle.
  int32_t type() const noexcept;
  // False for an empty handle and a tEmpty value.
  bool hasPayload() const noexcept;

  // Typed access to the payload, in place. Wrong type or empty handle:
  // "varitype::getv() type error!".
  int8_t& rChar() const;
  uint8_t& rUchar() const;
  int16_t& rShort() const;
  uint16_t& rUshort() const;
  int32_t& rInt() const;
  uint32_t& rUint() const;
  Imath::half& rHalf() const;
  float& rFloat() const;
  double& rDouble() const;
  std::string& rString() const;
  cNameSpace& rNs() const;
  cArray& rCa() const;
  cNameSpaceArray& rNsa() const;

  // The i-th element of a list value. No payload: "MustBe nsa "; another
  // type: type error; i out of range: "[i] not found".
  pnt& item(std::size_t i) const;
  // The entry named `name` of a map value. No payload: "MustBe nsa ";
  // another type: type error; absent: "[name] not found".
  pnt& child(std::string_view name) const;
  bool has(std::string_view name) const;
  // When present, `out` shares the entry's value and the result is true.
  bool find(std::string_view name, pnt& out) const;

  // Optional keys. The value of the entry `name` of this handle's map when
  // it holds a T (one of the payload types: int32_t, float, std::string...);
  // `fallback` when the entry is missing or holds another type, so that an
  // optional key of an older or hand-written configuration leaves the
  // default, as every step documents. This handle itself must be a map, else
  // the type error (as `find`).
  template <class T>
  T valueOr(std::string_view name, T fallback) const;
  // The same along a path of nested maps, e.g. {"OCV", "trh"}: a step that
  // is missing or is no map gives `fallback` too.
  template <class T>
  T valueAt(std::initializer_list<std::string_view> path, T fallback) const;

  // Required keys of outside data. The entry `name` of this handle's map as
  // a T (a payload type: int32_t, float, std::string, cNameSpace, cArray...),
  // in place. Absent: "[name] not found"; another type: the type error
  // followed by the key and both types in words, e.g.
  // "varitype::getv() type error! key "dataX" is a string, expected a 32-bit
  // integer". This handle must be a map, as for `child`.
  template <class T>
  T& childAs(std::string_view name) const;

  // Adders into the map held by this handle. Each stores a new value in a
  // new holder under a new entry declared with the value's code and returns
  // that entry's handle. Empty handle or no payload: "MustBe pnt "; not a
  // map: type error; present name: "[name] already found". Nothing changes
  // on failure.
  pnt& addInt(std::string_view name, int32_t v) const;
  pnt& addUint(std::string_view name, uint32_t v) const;
  pnt& addUchar(std::string_view name, uint8_t v) const;
  pnt& addHalf(std::string_view name, Imath::half v) const;
  pnt& addFloat(std::string_view name, float v) const;
  pnt& addDouble(std::string_view name, double v) const;
  pnt& addString(std::string_view name, std::string_view v) const;
  pnt& addNameSpace(std::string_view name, const cNameSpace& map) const;  // shallow
  pnt& addNsa(std::string_view name, const cNameSpaceArray& list) const;   // shallow
  pnt& addArray(std::string_view name, const cArray& array) const;         // deep

  // Erases an entry of the map held by this handle. Absent: "[name] not
  // found" with mustExist, else nothing.
  void remove(std::string_view name, bool mustExist = true) const;
  // This handle's map becomes a deep copy of the source's map (both must be
  // maps); the holder stays the same.
  void copyFrom(const pnt& source) const;

  // Tree dump of a map or list value (tree_dump.h); other values print nothing.
  void dump(std::string_view prefix) const;

  // Intern format (intern.h). write: the map held by this handle as one
  // record; empty handle or no payload: "MustBe pnt ". read: one record
  // into a new map that this handle then refers to (unchanged on failure).
  void write(BIO& out) const;
  void read(BIO& in);

 private:
  pnt& addValue(std::string_view name, varitype value) const;
  Holder* holder_ = nullptr;
};

struct NsEntry {
  int32_t type = tEmpty;  // declared when the entry is made; written to files
  pnt value;
};

class cNameSpace {
 public:
  using Entries = std::map<std::string, NsEntry, std::less<>>;

  cNameSpace() = default;
  cNameSpace(const cNameSpace&) = default;  // shallow: children shared
  cNameSpace(cNameSpace&&) noexcept = default;
  cNameSpace& operator=(const cNameSpace& other);  // shallow, safe on aliasing
  cNameSpace& operator=(cNameSpace&&) noexcept = default;

  // Absent: "[name] not found".
  pnt& get(std::string_view name);
  const pnt& get(std::string_view name) const;
  NsEntry* findEntry(std::string_view name);
  const NsEntry* findEntry(std::string_view name) const;
  bool contains(std::string_view name) const { return entries_.find(name) != entries_.end(); }

  // A new entry {code, pnt::make(code)}; present: "[name] already found".
  NsEntry& add(std::string_view name, int32_t code);
  // A new entry holding `value` as given (shared); present: already found.
  NsEntry& insert(std::string_view name, int32_t declaredType, pnt value);
  // With unique a present name raises "[name] already found"; without it
  // the old entry is kept and the new value dropped.
  void addInt(std::string_view name, int32_t v, bool unique = true);
  void addArray(std::string_view name, const cArray& array, bool unique = true);  // deep
  void addNsa(std::string_view name, const cNameSpaceArray& list, bool unique = true);  // shallow

  // Absent: "[name] not found".
  void remove(std::string_view name);
  // Erases when present; returns whether it was.
  bool erase(std::string_view name);
  void clear() { entries_.clear(); }

  // Deep copy of every entry: scalars, strings and arrays copied, nested maps
  // and lists copied recursively, nothing left shared. The copy is built
  // before the old content goes, so the source may live inside this map.
  void copyFrom(const cNameSpace& source);
  // Union of both maps: on a name present in both, nested maps are merged
  // recursively and otherwise this map's entry wins. The result shares
  // nothing with either map.
  void merge(const cNameSpace& other);

  void dump(std::string_view prefix) const;

  // Intern format (intern.h): one namespace record. read replaces the map's
  // content only when the whole record was read.
  void write(BIO& out) const;
  void read(BIO& in);
  int64_t serialSize() const;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  Entries::iterator begin() { return entries_.begin(); }
  Entries::iterator end() { return entries_.end(); }
  Entries::const_iterator begin() const { return entries_.begin(); }
  Entries::const_iterator end() const { return entries_.end(); }

 private:
  Entries entries_;
};

class cNameSpaceArray {
 public:
  cNameSpaceArray() = default;
  cNameSpaceArray(const cNameSpaceArray&) = default;  // shallow: elements shared
  cNameSpaceArray(cNameSpaceArray&&) noexcept = default;
  cNameSpaceArray& operator=(const cNameSpaceArray& other);  // shallow, safe on aliasing
  cNameSpaceArray& operator=(cNameSpaceArray&&) noexcept = default;

  // Deep copy of every element map, in order; the source may live inside
  // this list. A non-map element raises the type error.
  void copyFrom(const cNameSpaceArray& source);
  // n independent deep copies of `map`.
  void fill(const cNameSpace& map, std::size_t n);

  void push_back(pnt element) { items_.push_back(std::move(element)); }
  void clear() { items_.clear(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  pnt& operator[](std::size_t i) { return items_[i]; }
  const pnt& operator[](std::size_t i) const { return items_[i]; }
  // Out of range: "[i] not found".
  pnt& at(std::size_t i);

  void dump(std::string_view prefix) const;

  // Intern format (intern.h): one list record.
  void write(BIO& out) const;
  void read(BIO& in);
  int64_t serialSize() const;

  std::vector<pnt>::iterator begin() { return items_.begin(); }
  std::vector<pnt>::iterator end() { return items_.end(); }
  std::vector<pnt>::const_iterator begin() const { return items_.begin(); }
  std::vector<pnt>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<pnt> items_;
};

class varitype {
 public:
  // Alternative index == type code.
  using Payload = std::variant<std::monostate, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, Imath::half,
                               float, double, std::string, cNameSpace, cArray, cNameSpaceArray>;

  varitype() = default;
  template <class T>
    requires(!std::is_same_v<std::decay_t<T>, varitype> && std::is_constructible_v<Payload, T>)
  explicit varitype(T&& v) : payload_(std::forward<T>(v)) {}
  explicit varitype(const char* s) : payload_(std::string(s)) {}
  explicit varitype(std::string_view s) : payload_(std::string(s)) {}

  // The default value of `code` (0 for numbers, "", empty map, 1x1x1 tEmpty
  // array, empty list); tEmpty for code 0 or an unknown code.
  static varitype withDefault(int32_t code);

  varitype(const varitype&) = default;
  varitype(varitype&&) noexcept = default;
  varitype& operator=(const varitype& other);  // copy first: other may live inside this value
  varitype& operator=(varitype&&) noexcept = default;

  int32_t type() const noexcept { return static_cast<int32_t>(payload_.index()); }
  bool hasPayload() const noexcept { return type() != tEmpty; }
  void clear() noexcept { payload_ = std::monostate{}; }

  // The payload when the code matches, else "varitype::getv() type error!".
  template <int32_t Code>
  auto& getv() {
    auto* p = std::get_if<Code>(&payload_);
    if (p == nullptr) throwTypeError();
    return *p;
  }
  template <int32_t Code>
  const auto& getv() const {
    return const_cast<varitype*>(this)->getv<Code>();
  }

  // The payload when it holds a T, else null.
  template <class T>
  const T* getIf() const noexcept {
    return std::get_if<T>(&payload_);
  }
  template <class T>
  T* getIf() noexcept {
    return std::get_if<T>(&payload_);
  }

  // The type code of the payload type T.
  template <class T>
  static constexpr int32_t codeOf() {
    return indexIn<T>(static_cast<Payload*>(nullptr));
  }

  [[noreturn]] static void throwTypeError();

 private:
  template <class T, class... Alternatives>
  static constexpr int32_t indexIn(std::variant<Alternatives...>*) {
    int32_t index = 0;
    const bool found = ((std::is_same_v<T, Alternatives> || (++index, false)) || ...);
    return found ? index : -1;
  }

  Payload payload_;
};

struct Holder {
  int32_t count = 1;
  varitype value;
};

// ---- inline handle operations (hot in every tree walk) ----

inline pnt::pnt(const pnt& other) noexcept : holder_(other.holder_) {
  if (holder_ != nullptr) ++holder_->count;
}

inline pnt::pnt(pnt&& other) noexcept : holder_(other.holder_) { other.holder_ = nullptr; }

inline pnt& pnt::operator=(const pnt& other) noexcept {
  Holder* incoming = other.holder_;
  if (incoming != nullptr) ++incoming->count;
  clear();
  holder_ = incoming;
  return *this;
}

inline pnt& pnt::operator=(pnt&& other) noexcept {
  if (this != &other) {
    Holder* incoming = other.holder_;
    other.holder_ = nullptr;
    clear();
    holder_ = incoming;
  }
  return *this;
}

inline pnt::~pnt() { clear(); }

inline void pnt::clear() noexcept {
  Holder* h = holder_;
  holder_ = nullptr;
  if (h != nullptr && --h->count <= 0) delete h;
}

inline int32_t pnt::useCount() const noexcept { return holder_ != nullptr ? holder_->count : 0; }
inline varitype* pnt::value() const noexcept { return holder_ != nullptr ? &holder_->value : nullptr; }
inline int32_t pnt::type() const noexcept { return holder_ != nullptr ? holder_->value.type() : tEmpty; }
inline bool pnt::hasPayload() const noexcept { return type() != tEmpty; }

template <class T>
T pnt::valueAt(std::initializer_list<std::string_view> path, T fallback) const {
  pnt node = *this;
  bool nested = false;
  for (std::string_view name : path) {
    // This handle must be a map (find raises otherwise); a nested step that
    // is no map counts as missing.
    if (nested && node.type() != tNameSpace) return fallback;
    pnt entry;
    if (!node.find(name, entry)) return fallback;
    node = std::move(entry);
    nested = true;
  }
  const T* v = node.hasPayload() ? node.value()->getIf<T>() : nullptr;
  return v != nullptr ? *v : fallback;
}

template <class T>
T pnt::valueOr(std::string_view name, T fallback) const {
  return valueAt({name}, std::move(fallback));
}

// "varitype::getv() type error! key "name" is <found>, expected <expected>".
[[noreturn]] void raiseKeyTypeError(std::string_view name, int32_t found, int32_t expected);

template <class T>
T& pnt::childAs(std::string_view name) const {
  const pnt& entry = child(name);
  T* v = entry.hasPayload() ? entry.value()->getIf<T>() : nullptr;
  if (v == nullptr) raiseKeyTypeError(name, entry.type(), varitype::codeOf<T>());
  return *v;
}

}  // namespace quorel
