/*
 * Turns a type string into a unit code and a format code by substring search. The unit code is 1
 * if the string contains "CPU", 2 if it contains "GPU", and 0 otherwise. The format code comes
 * from the first table name found in the string.
 */
#include <array>
#include <cstring>
#include <utility>

#include "quorel/handles.h"

namespace quorel {

int unitOfType(const char* typeString) {
  if (typeString == nullptr) return 0;
  if (std::strstr(typeString, "CPU") != nullptr) return 1;
  if (std::strstr(typeString, "GPU") != nullptr) return 2;
  return 0;
}

int formatOfType(const char* typeString) {
  // Longer names that contain shorter ones come first ("f_1x32n" before
  // "f_1x32", "u_1x16n" before "u_1x16").
  static constexpr std::array<std::pair<const char*, int>, 14> kFormats{{
      {"f_2x32", 15},
      {"u_2x16", 14},
      {"f_1x32n", 3},
      {"f_4x16n", 5},
      {"f_4x32n", 7},
      {"u_1x16n", 9},
      {"f_1x16", 1},
      {"f_1x32", 2},
      {"f_4x16", 4},
      {"f_4x32", 6},
      {"u_1x16", 8},
      {"u_1x8", 10},
      {"u_4x8", 11},
      {"f_2x16", 12},
  }};
  if (typeString == nullptr) return 0;
  for (const auto& [name, code] : kFormats) {
    // Matching is by substring in table order, so "x_f_1x32n" returns 3 before "f_1x32" is tried;
    // a null string or no match gives 0.
    if (std::strstr(typeString, name) != nullptr) return code;
  }
  return 0;
}

}  // namespace quorel
