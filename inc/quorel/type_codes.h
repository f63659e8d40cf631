#pragma once
// Type codes of tree values. Stored as 32-bit signed integers everywhere
// (trees, intern files, array headers).

#include <cstdint>

namespace quorel {

enum TypeCode : int32_t {
  tEmpty = 0,
  tChar = 1,
  tUchar = 2,
  tShort = 3,
  tUshort = 4,
  tInt = 5,
  tUint = 6,
  tHalf = 7,
  tFloat = 8,
  tDouble = 9,
  tString = 10,
  tNameSpace = 11,
  tArray = 12,
  tNameSpaceArray = 13,
};

inline constexpr int32_t kTypeCodeCount = 14;

// Codes 0..9 may be array elements (tEmpty only in an array without data).
constexpr bool isElementType(int32_t code) { return code >= tEmpty && code <= tDouble; }
constexpr bool isTypeCode(int32_t code) { return code >= tEmpty && code < kTypeCodeCount; }

// Width in bytes of one element of that type; 0 for codes that are not
// element types (and for unknown codes).
int elementSize(int32_t code);

// "tEmpty" ... "tNameSpaceArray"; "tUnknown" for any other code.
const char* typeName(int32_t code);
// The type in words for users' messages: "a 32-bit integer", "a string",
// "a map", "empty" ...; "of unknown type" for any other code.
const char* typeInWords(int32_t code);

}  // namespace quorel
