/*
 * The base BIO read and write do nothing. BIOM reads from a fixed byte range and raises at its
 * end. BIOBuffer appends each write to a string.
 */
#include "quorel/bio.h"

#include <algorithm>
#include <cstring>

#include "quorel/error.h"

namespace quorel {

void BIO::write(const char*, int) {}
void BIO::read(char*, int) {}

void BIOM::read(char* buf, int len) {
  const int n = std::min(len, size_ - position_);
  if (n <= 0) raiseError("end of file");
  std::memcpy(buf, data_ + position_, static_cast<std::size_t>(n));
  position_ += n;
}

void BIOBuffer::write(const char* buf, int len) {
  if (len > 0) bytes_.append(buf, static_cast<std::size_t>(len));
}

}  // namespace quorel
