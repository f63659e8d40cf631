#pragma once
// Arbitrary bytes as intern records: each record that reads is handed on,
// until the bytes end or a record is rejected (the expected end of most
// inputs).

#include <cstddef>
#include <cstdint>

#include "quorel/bio.h"
#include "quorel/tree.h"

namespace quorel {

template <typename Use>
void forEachRecord(const uint8_t* data, std::size_t size, Use&& use) {
  BIOM in(reinterpret_cast<const char*>(data), static_cast<int>(size));
  try {
    while (in.remaining() > 0) {
      pnt record;
      record.read(in);
      use(record);
    }
  } catch (const char*) {
    // A rejected record ends the input.
  }
}

}  // namespace quorel
