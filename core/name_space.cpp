/*
 * Maps names to entries, each holding a declared type code and a value. Lookups raise on a missing
 * name, and insertions raise on a taken one unless asked to keep the existing entry. Copy
 * assignment, copyFrom and merge build the new contents aside and swap them in, so a throw
 * part-way leaves the map as it was. merge walks both maps in key order as a merge join and
 * recurses where both sides hold namespaces.
 */
#include "deep_copy.h"
#include "quorel/error.h"
#include "quorel/tree.h"

namespace quorel {

namespace {
[[noreturn]] void notFound(std::string_view name) {
  raiseError("[%.*s] not found", static_cast<int>(name.size()), name.data());
}
[[noreturn]] void alreadyFound(std::string_view name) {
  raiseError("[%.*s] already found", static_cast<int>(name.size()), name.data());
}
}  // namespace

// Copy then swap: if copying other throws, entries_ is left untouched.
cNameSpace& cNameSpace::operator=(const cNameSpace& other) {
  if (this != &other) {
    Entries copy(other.entries_);
    entries_.swap(copy);
  }
  return *this;
}

pnt& cNameSpace::get(std::string_view name) {
  auto it = entries_.find(name);
  if (it == entries_.end()) notFound(name);
  return it->second.value;
}

// The const overloads reuse the non-const lookups, so the same missing-name behaviour applies.
const pnt& cNameSpace::get(std::string_view name) const { return const_cast<cNameSpace*>(this)->get(name); }

NsEntry* cNameSpace::findEntry(std::string_view name) {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

const NsEntry* cNameSpace::findEntry(std::string_view name) const {
  return const_cast<cNameSpace*>(this)->findEntry(name);
}

NsEntry& cNameSpace::insert(std::string_view name, int32_t declaredType, pnt value) {
  // When the name already exists, try_emplace does not take the value, and the call raises with
  // the existing entry untouched.
  auto [it, inserted] = entries_.try_emplace(std::string(name), NsEntry{declaredType, std::move(value)});
  if (!inserted) alreadyFound(name);
  return it->second;
}

NsEntry& cNameSpace::add(std::string_view name, int32_t code) {
  // Checked before pnt::make so no default value is built for a taken name.
  if (contains(name)) alreadyFound(name);
  return insert(name, code, pnt::make(code));
}

namespace {
void addUnique(cNameSpace& map, std::string_view name, varitype value, bool unique) {
  // With unique set, a taken name raises; otherwise the existing entry is kept and the new value
  // dropped.
  if (map.contains(name)) {
    if (unique) raiseError("[%.*s] already found", static_cast<int>(name.size()), name.data());
    return;
  }
  // The declared code is taken from the value itself, so the entry's type and its value always
  // agree.
  const int32_t code = value.type();
  map.insert(name, code, pnt(std::move(value)));
}
}  // namespace

void cNameSpace::addInt(std::string_view name, int32_t v, bool unique) { addUnique(*this, name, varitype(v), unique); }

void cNameSpace::addArray(std::string_view name, const cArray& array, bool unique) {
  if (contains(name) && !unique) return;  // don't copy data that would be dropped
  addUnique(*this, name, varitype(array), unique);
}

void cNameSpace::addNsa(std::string_view name, const cNameSpaceArray& list, bool unique) {
  addUnique(*this, name, varitype(list), unique);
}

void cNameSpace::remove(std::string_view name) {
  if (!erase(name)) notFound(name);
}

// erase reports a missing name by returning false, while remove raises.
bool cNameSpace::erase(std::string_view name) {
  auto it = entries_.find(name);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void cNameSpace::copyFrom(const cNameSpace& source) {
  if (this == &source) return;
  // The deep copy is taken before the swap, so a source nested inside this map is fully copied
  // before the old entries are released.
  cNameSpace copy = deepCopyMap(source);
  entries_.swap(copy.entries_);
}

namespace {
// Names found on only one side are deep-copied. For a shared name, two namespaces merge
// recursively, and otherwise this map's entry wins. For example, mine {a:1, n:{x}} and other {a:2,
// b:3, n:{y}} give {a:1, b:3, n:{x, y}}.
cNameSpace mergedCopy(const cNameSpace& mine, const cNameSpace& other) {
  cNameSpace result;
  auto a = mine.begin();
  auto b = other.begin();
  while (a != mine.end() || b != other.end()) {
    if (b == other.end() || (a != mine.end() && a->first < b->first)) {
      result.insert(a->first, a->second.type, deepCopy(a->second.value));
      ++a;
    } else if (a == mine.end() || b->first < a->first) {
      result.insert(b->first, b->second.type, deepCopy(b->second.value));
      ++b;
    } else {
      const NsEntry& x = a->second;
      const NsEntry& y = b->second;
      if (x.type == tNameSpace && y.type == tNameSpace) {
        result.insert(a->first, tNameSpace, pnt(varitype(mergedCopy(x.value.rNs(), y.value.rNs()))));
      } else {
        result.insert(a->first, x.type, deepCopy(x.value));
      }
      ++a;
      ++b;
    }
  }
  return result;
}
}  // namespace

void cNameSpace::merge(const cNameSpace& other) {
  // The result is built in full before the swap, so a throw leaves this map unchanged.
  cNameSpace result = mergedCopy(*this, other);
  entries_.swap(result.entries_);
}

}  // namespace quorel
