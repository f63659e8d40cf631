// The saves of cImage, and the one place where all four element types are
// instantiated whole, so every operation compiles for each of them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "detect/image.h"
#include "quorel/atomic_file.h"

namespace quorel {

namespace {

constexpr int kPgmMaxValue = 32000;
constexpr double kPgmOffset = 16000;  // unscaled values are shifted by this

bool saveBytes(const std::string& fileName, const std::string& bytes) {
  try {
    AtomicFile file(fileName);
    file.write(bytes.data(), bytes.size());
    file.commit();
    return true;
  } catch (const char*) {
    return false;  // AtomicFile left any older file as it was
  }
}

// x truncated toward zero and held to lo .. hi; NaN gives 0 (when in range).
int32_t truncatedWithin(double x, int32_t lo, int32_t hi) {
  if (std::isnan(x)) return std::clamp(0, lo, hi);
  return static_cast<int32_t>(std::clamp(x, double(lo), double(hi)));
}

// A line break in the name would end the comment line and break the header.
std::string commentText(const std::string& fileName) {
  std::string text = fileName;
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

template <class T>
bool cImage<T>::savePGM(const std::string& fileName, bool scale) const {
  if (data_ == nullptr) return false;
  const double lo = static_cast<double>(minValue());
  const double range = static_cast<double>(maxValue()) - lo;
  std::ostringstream out;
  out << "P2\n# " << commentText(fileName) << "\n" << width_ << " " << height_ << "\n" << kPgmMaxValue << "\n";
  for (const T* p = begin(); p != end(); ++p) {
    const double x = static_cast<double>(*p);
    // Multiplying first keeps the maximum at exactly 32000; a flat image has
    // no range to scale and is written as 0 rather than divided by zero.
    const double v = !scale ? x + kPgmOffset : range > 0 ? (x - lo) * kPgmMaxValue / range : 0.0;
    out << " " << truncatedWithin(v, 0, kPgmMaxValue) << " ";
  }
  return saveBytes(fileName, out.str());
}

template <class T>
bool cImage<T>::saveText(const std::string& fileName) const {
  if (data_ == nullptr) return false;
  std::ostringstream out;
  for (int32_t r = 0; r < height_; ++r) {
    for (const T* p = address(r, 0); p != address(r, width_); ++p) out << +*p << " ";
    out << "\n";
  }
  return saveBytes(fileName, out.str());
}

template <class T>
bool cImage<T>::saveRaw32(const std::string& fileName) const {
  if (data_ == nullptr) return false;
  std::string bytes;
  bytes.reserve(byteSize() / sizeof(T) * 4);
  for (const T* p = begin(); p != end(); ++p) {
    const float value = static_cast<float>(*p);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
  }
  return saveBytes(fileName, bytes);
}

template <class T>
bool cImage<T>::saveRaw16(const std::string& fileName) const {
  if (data_ == nullptr) return false;
  std::string bytes;
  bytes.reserve(byteSize() / sizeof(T) * 2);
  for (const T* p = begin(); p != end(); ++p) {
    // Half up: floor(x + 0.5), held to the 16-bit range before converting.
    const int32_t value = truncatedWithin(std::floor(static_cast<double>(*p) + 0.5), -32768, 32767);
    const auto bits = static_cast<uint16_t>(value);
    bytes.push_back(static_cast<char>(bits >> 8));
    bytes.push_back(static_cast<char>(bits & 0xFF));
  }
  return saveBytes(fileName, bytes);
}

template class cImage<float>;
template class cImage<int>;
template class cImage<short>;
template class cImage<unsigned short>;

}  // namespace quorel
