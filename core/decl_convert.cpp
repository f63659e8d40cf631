/*
 * Implements how the declaration language stores numbers. declTruncate first clamps each double
 * into a wider signed range, and a final narrowing cast gives the stored bits, so any wrap-around
 * comes from that cast. declToHalf rounds normal-range values itself with bit arithmetic.
 * declValue and declFillArray choose the converter by type code.
 */
#include "core/decl_convert.h"

#include <bit>
#include <cmath>
#include <limits>

namespace quorel {

int64_t declTruncate(double v, int64_t lowest, int64_t highest) {
  // NaN fails every comparison, so it must be caught here or it would reach the undefined cast.
  if (std::isnan(v)) return 0;
  // Compare before converting: the cast of an out-of-range double is undefined.
  if (v <= static_cast<double>(lowest)) return lowest;
  if (v >= static_cast<double>(highest)) return highest;
  return static_cast<int64_t>(v);
}

namespace {
template <class Wide>
int64_t truncateTo(double v) {
  return declTruncate(v, std::numeric_limits<Wide>::lowest(), std::numeric_limits<Wide>::max());
}

// The float's exponent maps to a normal half: unbiased -14 ... 15.
bool halfNormal(uint32_t floatBits) {
  const int32_t exponent = static_cast<int32_t>((floatBits >> 23) & 0xff) - 127;
  return exponent >= -14 && exponent <= 15;
}
}  // namespace

// Char truncates within int16, so 300.7 gives 300, which the cast wraps to 44.
int8_t declToChar(double v) { return static_cast<int8_t>(truncateTo<int16_t>(v)); }
uint8_t declToUchar(double v) { return static_cast<uint8_t>(truncateTo<int16_t>(v)); }
int16_t declToShort(double v) { return static_cast<int16_t>(truncateTo<int16_t>(v)); }
uint16_t declToUshort(double v) { return static_cast<uint16_t>(truncateTo<int32_t>(v)); }
int32_t declToInt(double v) { return static_cast<int32_t>(truncateTo<int32_t>(v)); }
// Uint truncates within int64, so negatives keep their low bits: -2.9 gives -2, stored as
// 4294967294.
uint32_t declToUint(double v) { return static_cast<uint32_t>(truncateTo<int64_t>(v)); }
float declToFloat(double v) { return static_cast<float>(v); }

Imath::half declToHalf(double v) {
  const float f = declToFloat(v);
  if (f == 0.0f) return Imath::half(0.0f);
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  // Zero was handled above. Exponents outside the normal half range, including infinities and NaN
  // at exponent 128, go to Imath's own conversion.
  if (!halfNormal(bits)) return Imath::half(f);
  const uint32_t sign = (bits >> 16) & 0x8000;
  const uint32_t exponent = ((bits >> 23) & 0xff) - 127 + 15;
  const uint32_t significand = bits & 0x7fffff;
  // A carry out of the significand steps into the exponent, up to infinity.
  const uint32_t pattern = sign + (exponent << 10) + ((significand + 0x1000) >> 13);
  Imath::half h;
  h.setBits(static_cast<uint16_t>(pattern));
  return h;
}

varitype declValue(int32_t code, double v) {
  switch (code) {
    case tChar: return varitype(declToChar(v));
    case tUchar: return varitype(declToUchar(v));
    case tShort: return varitype(declToShort(v));
    case tUshort: return varitype(declToUshort(v));
    case tInt: return varitype(declToInt(v));
    case tUint: return varitype(declToUint(v));
    case tHalf: return varitype(declToHalf(v));
    case tFloat: return varitype(declToFloat(v));
    case tDouble: return varitype(v);
    default: varitype::throwTypeError();
  }
}

namespace {
template <class T, class Convert>
void fill(cArray& array, const double* values, std::size_t count, Convert convert) {
  T* out = array.as<T>();
  for (std::size_t i = 0; i < count; ++i) out[i] = convert(values[i]);
}
}  // namespace

void declFillArray(cArray& array, const double* values, std::size_t count) {
  // Only as many values as the array has elements are written. Extra values are ignored, and
  // elements past the last value stay unchanged.
  count = std::min(count, static_cast<std::size_t>(array.count()));
  if (count == 0) return;
  switch (array.type) {
    case tChar: fill<int8_t>(array, values, count, declToChar); break;
    case tUchar: fill<uint8_t>(array, values, count, declToUchar); break;
    case tShort: fill<int16_t>(array, values, count, declToShort); break;
    case tUshort: fill<uint16_t>(array, values, count, declToUshort); break;
    case tInt: fill<int32_t>(array, values, count, declToInt); break;
    case tUint: fill<uint32_t>(array, values, count, declToUint); break;
    case tHalf: fill<Imath::half>(array, values, count, declToHalf); break;
    case tFloat: fill<float>(array, values, count, declToFloat); break;
    case tDouble: fill<double>(array, values, count, [](double v) { return v; }); break;
    default: varitype::throwTypeError();
  }
}

}  // namespace quorel
