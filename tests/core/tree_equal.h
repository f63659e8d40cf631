/*
 * Compares two trees and returns a path-tagged description of the first difference, or an empty
 * string when there is none. treeDifference deals with empty handles and hands values to
 * valueDifference, which recurses back through treeDifference for map entries and list items; that
 * mutual recursion is why the forward declaration is needed.
 */
#pragma once
// Structural comparison of two trees: declared types, value types, scalars
// bit for bit, strings, array shapes and bytes, map names and list lengths.

#include <cstring>
#include <string>

#include "quorel/tree.h"

namespace quorel {

inline std::string treeDifference(const pnt& a, const pnt& b, const std::string& path = "/");

inline std::string valueDifference(const varitype& a, const varitype& b, const std::string& path) {
  if (a.type() != b.type()) return path + ": value types " + typeName(a.type()) + " vs " + typeName(b.type());
  // Comparing object bytes means a NaN equals the same NaN and 0.0 differs from -0.0.
  auto bytesDiffer = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) != 0; };
  switch (a.type()) {
    case tChar: return bytesDiffer(a.getv<tChar>(), b.getv<tChar>()) ? path + ": char" : "";
    case tUchar: return bytesDiffer(a.getv<tUchar>(), b.getv<tUchar>()) ? path + ": uchar" : "";
    case tShort: return bytesDiffer(a.getv<tShort>(), b.getv<tShort>()) ? path + ": short" : "";
    case tUshort: return bytesDiffer(a.getv<tUshort>(), b.getv<tUshort>()) ? path + ": ushort" : "";
    case tInt: return bytesDiffer(a.getv<tInt>(), b.getv<tInt>()) ? path + ": int" : "";
    case tUint: return bytesDiffer(a.getv<tUint>(), b.getv<tUint>()) ? path + ": uint" : "";
    case tHalf: return a.getv<tHalf>().bits() != b.getv<tHalf>().bits() ? path + ": half" : "";
    case tFloat: return bytesDiffer(a.getv<tFloat>(), b.getv<tFloat>()) ? path + ": float" : "";
    case tDouble: return bytesDiffer(a.getv<tDouble>(), b.getv<tDouble>()) ? path + ": double" : "";
    case tString: return a.getv<tString>() != b.getv<tString>() ? path + ": string" : "";
    case tArray: {
      const cArray& x = a.getv<tArray>();
      const cArray& y = b.getv<tArray>();
      if (x.type != y.type || x.nx != y.nx || x.ny != y.ny || x.nz != y.nz) return path + ": array shape";
      // The size guard keeps memcmp away from the data pointer of an empty array.
      if (x.byteSize() > 0 && std::memcmp(x.data(), y.data(), static_cast<std::size_t>(x.byteSize())) != 0)
        return path + ": array data";
      return "";
    }
    case tNameSpace: {
      const cNameSpace& x = a.getv<tNameSpace>();
      const cNameSpace& y = b.getv<tNameSpace>();
      auto i = x.begin();
      auto j = y.begin();
      // Walks both maps in step, so equal maps must iterate in the same order; child paths append
      // the name and a slash, as in /s/n.
      for (; i != x.end() && j != y.end(); ++i, ++j) {
        if (i->first != j->first) return path + ": names " + i->first + " vs " + j->first;
        if (i->second.type != j->second.type) return path + i->first + ": declared types";
        std::string d = treeDifference(i->second.value, j->second.value, path + i->first + "/");
        if (!d.empty()) return d;
      }
      // One map ran out before the other, so the counts differ.
      if (i != x.end() || j != y.end()) return path + ": entry counts";
      return "";
    }
    case tNameSpaceArray: {
      const cNameSpaceArray& x = a.getv<tNameSpaceArray>();
      const cNameSpaceArray& y = b.getv<tNameSpaceArray>();
      if (x.size() != y.size()) return path + ": list sizes";
      for (std::size_t i = 0; i < x.size(); ++i) {
        std::string d = treeDifference(x[i], y[i], path + "[" + std::to_string(i) + "]/");
        if (!d.empty()) return d;
      }
      return "";
    }
    // Types without a case, such as tEmpty, compare equal once their types match.
    default: return "";
  }
}

inline std::string treeDifference(const pnt& a, const pnt& b, const std::string& path) {
  // Two empty handles are equal; only one empty is a difference.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? "" : path + ": one handle empty";
  return valueDifference(*a.value(), *b.value(), path);
}

}  // namespace quorel
