#include "quorel/type_codes.h"

#include <array>

namespace {
constexpr std::array<int, 10> kElementSizes = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8};
constexpr std::array<const char*, kTypeCodeCount> kTypeNames = {
    "tEmpty", "tChar",  "tUchar",  "tShort", "tUshort",    "tInt",   "tUint",
    "tHalf",  "tFloat", "tDouble", "tString", "tNameSpace", "tArray", "tNameSpaceArray"};
}  // namespace

int elementSize(int32_t code) { return isElementType(code) ? kElementSizes[code] : 0; }

const char* typeName(int32_t code) { return isTypeCode(code) ? kTypeNames[code] : "tUnknown"; }
