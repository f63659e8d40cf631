/*
 * Builds and reads pnt handles to a held varitype value. make and create give a default value for
 * a type code. The r* accessors return a reference into the held value of the asked type, and the
 * child, add, has, find and remove members treat that value as a name-keyed map, while item treats
 * it as a list. Every accessor goes through valueOf, which raises the type error on an empty
 * handle, and then asks getv for the typed reference.
 */
#include "quorel/error.h"
#include "quorel/tree.h"

namespace quorel {

namespace {
const char* const kMustBePnt = "MustBe pnt ";
const char* const kMustBeNsa = "MustBe nsa ";
}  // namespace

pnt::pnt(varitype value) : holder_(new Holder{1, std::move(value)}) {}

pnt pnt::make(int32_t code) {
  // Codes at or below tEmpty, or at or beyond kTypeCodeCount, give an empty pnt rather than a
  // value; for example, make(tEmpty) is empty.
  if (code <= tEmpty || code >= kTypeCodeCount) return pnt();
  return pnt(varitype::withDefault(code));
}

pnt& pnt::create(int32_t code) {
  // An out-of-range code leaves *this as it was, where make would hand back an empty handle; *this
  // is returned so calls can be chained.
  if (code > tEmpty && code < kTypeCodeCount) *this = make(code);
  return *this;
}

namespace {
varitype& valueOf(const pnt& h) {
  // An empty handle has no value to refer to, so it raises the same type error that a wrong-type
  // access raises.
  if (h.empty()) varitype::throwTypeError();
  return *h.value();
}
}  // namespace

int8_t& pnt::rChar() const { return valueOf(*this).getv<tChar>(); }
uint8_t& pnt::rUchar() const { return valueOf(*this).getv<tUchar>(); }
int16_t& pnt::rShort() const { return valueOf(*this).getv<tShort>(); }
uint16_t& pnt::rUshort() const { return valueOf(*this).getv<tUshort>(); }
int32_t& pnt::rInt() const { return valueOf(*this).getv<tInt>(); }
uint32_t& pnt::rUint() const { return valueOf(*this).getv<tUint>(); }
Imath::half& pnt::rHalf() const { return valueOf(*this).getv<tHalf>(); }
float& pnt::rFloat() const { return valueOf(*this).getv<tFloat>(); }
double& pnt::rDouble() const { return valueOf(*this).getv<tDouble>(); }
std::string& pnt::rString() const { return valueOf(*this).getv<tString>(); }
cNameSpace& pnt::rNs() const { return valueOf(*this).getv<tNameSpace>(); }
cArray& pnt::rCa() const { return valueOf(*this).getv<tArray>(); }
cNameSpaceArray& pnt::rNsa() const { return valueOf(*this).getv<tNameSpaceArray>(); }

pnt& pnt::item(std::size_t i) const {
  // The hasPayload test comes first, so a handle without a payload throws the kMustBeNsa text
  // before any type check is made.
  if (!hasPayload()) throw kMustBeNsa;
  return rNsa().at(i);
}

pnt& pnt::child(std::string_view name) const {
  if (!hasPayload()) throw kMustBeNsa;
  return rNs().get(name);
}

// Unlike child, has and find make no hasPayload test: an empty handle reaches valueOf and raises
// the type error.
bool pnt::has(std::string_view name) const { return rNs().contains(name); }

// When the name is missing, out is left untouched; when it is found, out is assigned the entry's
// pnt.
bool pnt::find(std::string_view name, pnt& out) const {
  const NsEntry* e = rNs().findEntry(name);
  if (e == nullptr) return false;
  out = e->value;
  return true;
}

pnt& pnt::addValue(std::string_view name, varitype value) const {
  if (!hasPayload()) throw kMustBePnt;
  // The code is read before value is moved into the new pnt, because after the move the value may
  // no longer report it.
  const int32_t code = value.type();
  return rNs().insert(name, code, pnt(std::move(value))).value;
}

pnt& pnt::addInt(std::string_view name, int32_t v) const { return addValue(name, varitype(v)); }
pnt& pnt::addUint(std::string_view name, uint32_t v) const { return addValue(name, varitype(v)); }
pnt& pnt::addUchar(std::string_view name, uint8_t v) const { return addValue(name, varitype(v)); }
pnt& pnt::addHalf(std::string_view name, Imath::half v) const { return addValue(name, varitype(v)); }
pnt& pnt::addFloat(std::string_view name, float v) const { return addValue(name, varitype(v)); }
pnt& pnt::addDouble(std::string_view name, double v) const { return addValue(name, varitype(v)); }
pnt& pnt::addString(std::string_view name, std::string_view v) const { return addValue(name, varitype(v)); }
pnt& pnt::addNameSpace(std::string_view name, const cNameSpace& map) const { return addValue(name, varitype(map)); }
pnt& pnt::addNsa(std::string_view name, const cNameSpaceArray& list) const { return addValue(name, varitype(list)); }
pnt& pnt::addArray(std::string_view name, const cArray& array) const { return addValue(name, varitype(array)); }

void pnt::remove(std::string_view name, bool mustExist) const {
  cNameSpace& map = rNs();
  if (mustExist) {
    map.remove(name);
  } else {
    map.erase(name);
  }
}

void pnt::copyFrom(const pnt& source) const {
  cNameSpace& target = rNs();
  target.copyFrom(source.rNs());
}

void pnt::dump(std::string_view prefix) const {
  switch (type()) {
    case tNameSpace: rNs().dump(prefix); break;
    case tNameSpaceArray: rNsa().dump(prefix); break;
    // Types other than a map or a list of maps print nothing.
    default: break;
  }
}

}  // namespace quorel
