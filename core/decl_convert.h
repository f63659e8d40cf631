#pragma once
// How the declaration language stores the double value of an expression in
// each numeric type (scalars and array elements alike).
//
// Integers truncate toward zero to a width and then keep the low bits of the
// stored type, so -1 as unsigned is 4294967295 and 70000 as unsigned short is
// 4464 (the language's own rule). Where the truncation itself would leave
// its width, it saturates; NaN gives 0.
//
// Halves go through float first and then round half up (away from zero) in
// the normal range, unlike Imath's round-half-even; zero of either sign
// gives +0; subnormals, overflow, infinities and NaN follow Imath.

#include <cstdint>

#include "quorel/tree.h"

namespace quorel {

int64_t declTruncate(double v, int64_t lowest, int64_t highest);

int8_t declToChar(double v);
uint8_t declToUchar(double v);
int16_t declToShort(double v);
uint16_t declToUshort(double v);
int32_t declToInt(double v);
uint32_t declToUint(double v);
Imath::half declToHalf(double v);
float declToFloat(double v);

// The value of `v` converted to the numeric type `code` (tChar..tDouble).
varitype declValue(int32_t code, double v);
// Writes declToX(values[i]) into element i of `array`, for the first
// min(count, array.count()) values.
void declFillArray(cArray& array, const double* values, std::size_t count);

}  // namespace quorel
