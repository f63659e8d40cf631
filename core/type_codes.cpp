/*
 * Maps type codes to element byte sizes, identifier names and words for users. Codes out of range
 * get 0, "tUnknown" or "of unknown type".
 */
#include "quorel/type_codes.h"

#include <array>

namespace quorel {

namespace {
// Ten sizes in code order, from tEmpty to tDouble; elementSize reads the table only for codes that
// isElementType accepts.
constexpr std::array<int, 10> kElementSizes = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8};
// Indexed by type code, so the order must follow the codes.
constexpr std::array<const char*, kTypeCodeCount> kTypeNames = {
    "tEmpty", "tChar",  "tUchar",  "tShort", "tUshort",    "tInt",   "tUint",
    "tHalf",  "tFloat", "tDouble", "tString", "tNameSpace", "tArray", "tNameSpaceArray"};
// In words for users, by code.
constexpr std::array<const char*, kTypeCodeCount> kTypeWords = {
    "empty",
    "an 8-bit integer",
    "an unsigned 8-bit integer",
    "a 16-bit integer",
    "an unsigned 16-bit integer",
    "a 32-bit integer",
    "an unsigned 32-bit integer",
    "a 16-bit float",
    "a 32-bit float",
    "a 64-bit float",
    "a string",
    "a map",
    "an array",
    "a list of maps",
};
}  // namespace

int elementSize(int32_t code) { return isElementType(code) ? kElementSizes[code] : 0; }

const char* typeName(int32_t code) { return isTypeCode(code) ? kTypeNames[code] : "tUnknown"; }

const char* typeInWords(int32_t code) { return isTypeCode(code) ? kTypeWords[code] : "of unknown type"; }

}  // namespace quorel
