#pragma once
// Trees and helpers shared by the intern format tests.

#include <cstring>
#include <limits>
#include <string>

#include "quorel/bio.h"
#include "quorel/intern.h"
#include "quorel/tree.h"

namespace quorel {

inline std::string internBytes(const pnt& tree) {
  BIOBuffer out;
  tree.write(out);
  return out.bytes();
}

inline pnt readInternBytes(const std::string& bytes) {
  BIOM in(bytes.data(), static_cast<int>(bytes.size()));
  pnt tree;
  tree.read(in);
  return tree;
}

// Worked example: {n: tInt 5, s: tString "ab"}, 47 bytes.
inline pnt smallTree() {
  pnt t(varitype(cNameSpace{}));
  t.addInt("n", 5);
  t.addString("s", "ab");
  return t;
}

// An array of `type` whose bytes count 1, 2, 3, ... so that any byte order
// or offset mistake shows.
inline cArray patternArray(int32_t type, int32_t nx, int32_t ny, int32_t nz) {
  cArray a(type, nx, ny, nz);
  auto* bytes = a.as<unsigned char>();
  for (int64_t i = 0; i < a.byteSize(); ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 1);
  return a;
}

// Every scalar type, strings (empty and longest), nested maps, lists (empty
// and with two maps), arrays of every element type including an empty one.
inline pnt everyTypeTree() {
  pnt t(varitype(cNameSpace{}));
  auto& m = t.rNs();
  m.insert("char", tChar, pnt(varitype(int8_t{-5})));
  m.insert("uchar", tUchar, pnt(varitype(uint8_t{250})));
  m.insert("short", tShort, pnt(varitype(int16_t{-12345})));
  m.insert("ushort", tUshort, pnt(varitype(uint16_t{54321})));
  t.addInt("int", -2000000000);
  t.addUint("uint", 4000000000u);
  t.addHalf("half", half(-1.5f));
  t.addFloat("float", 3.25e-3f);
  t.addDouble("double", -1.0 / 3.0);
  t.addDouble("inf", std::numeric_limits<double>::infinity());
  t.addString("empty", "");
  t.addString("longest", std::string(4094, 'w'));
  t.addString("text", "Capture \xe4\xb8\xad");
  t.addInt(std::string(4094, 'n'), 4094);  // the longest name

  pnt inner(varitype(cNameSpace{}));
  inner.addInt("depth", 1);
  pnt innermost(varitype(cNameSpace{}));
  innermost.addFloat("depth", 2.0f);
  inner.addNameSpace("deeper", innermost.rNs());
  t.addNameSpace("nested", inner.rNs());

  cNameSpaceArray list;
  for (int i = 0; i < 2; ++i) {
    pnt element(varitype(cNameSpace{}));
    element.addInt("index", i);
    element.addArray("data", patternArray(tUshort, 3, 2, 1));
    list.push_back(element);
  }
  t.addNsa("list", list);
  t.addNsa("no_items", cNameSpaceArray{});

  for (int32_t type = tChar; type <= tDouble; ++type) {
    t.addArray(std::string("array_") + typeName(type), patternArray(type, 3, 2, 2));
  }
  t.addArray("zero_by_five", cArray(tFloat, 0, 5, 1));
  t.addArray("default", cArray{});
  return t;
}

}  // namespace quorel
