// libFuzzer target: the PLY reader on arbitrary bytes (exchange_fuzz.h).

#include "exchange_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return quorel::fuzzExchangeReader(data, size, ".ply", quorel::ModelFormat::Ply);
}
