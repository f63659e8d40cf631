// Expressions and array dimensions of the declaration language. Unary minus
// binds tightest, then * and /, then + and -, all left-associative, all in
// doubles.

#include <cstdint>
#include <limits>

#include "core/decl_convert.h"
#include "quorel/decl_parser.h"
#include "quorel/error.h"
#include "quorel/numbers.h"

namespace quorel {

double DeclParser::parseSum() {
  double value = parseProduct();
  for (;;) {
    if (accept('+')) {
      value += parseProduct();
    } else if (accept('-')) {
      value -= parseProduct();
    } else {
      return value;
    }
  }
}

double DeclParser::parseProduct() {
  double value = parseUnary();
  for (;;) {
    if (accept('*')) {
      value *= parseUnary();
    } else if (accept('/')) {
      value /= parseUnary();
    } else {
      return value;
    }
  }
}

// A run of minus signs is counted rather than recursed into.
double DeclParser::parseUnary() {
  bool negate = false;
  while (accept('-')) negate = !negate;
  const double value = parsePrimary();
  return negate ? -value : value;
}

double DeclParser::parsePrimary() {
  DeclSymbol symbol = take();
  switch (symbol.code) {
    case kDeclNumber: return symbol.number;
    case kDeclIdentifier: return variableValue(symbol.text);
    case '(': {
      if (parenDepth_ >= kDeclMaxParenDepth) throw SyntaxError{"memory exhausted"};
      ++parenDepth_;
      const double value = parseSum();
      expect(')');
      --parenDepth_;
      return value;
    }
    default: syntaxError();
  }
}

double DeclParser::variableValue(const std::string& name) const {
  if (name == "PI") return kPi;
  const NsEntry* entry = lookup(name);
  if (entry == nullptr) raiseError("var not found ");
  const pnt& v = entry->value;
  switch (v.type()) {
    case tChar: return v.rChar();
    case tShort: return v.rShort();
    case tInt: return v.rInt();
    case tHalf: return static_cast<float>(v.rHalf());
    case tFloat: return v.rFloat();
    case tDouble: return v.rDouble();
    default: raiseError("Invalid type");
  }
}

// [] [x] [y,] [y,x] [z,y,] [z,y,x]: slowest first, missing ones 1, an
// omitted last size -1 (from the value count).
DeclParser::Dims DeclParser::parseDims() {
  constexpr int64_t kFromCount = -1;
  expect('[');
  Dims dims;
  if (accept(']')) {
    dims.x = kFromCount;
    return dims;
  }
  int64_t sizes[3] = {};
  int n = 0;
  for (;;) {
    if (n == 3) syntaxError();
    sizes[n++] = declTruncate(parseSum(), std::numeric_limits<int32_t>::lowest(), std::numeric_limits<int32_t>::max());
    if (accept(']')) break;
    expect(',');
    if (accept(']')) {
      if (n == 3) syntaxError();
      sizes[n++] = kFromCount;
      break;
    }
  }
  dims.x = sizes[n - 1];
  if (n >= 2) dims.y = sizes[n - 2];
  if (n == 3) dims.z = sizes[0];
  return dims;
}

}  // namespace quorel
