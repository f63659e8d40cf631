// The intern reader on arbitrary bytes: every record of the input is read
// until the stream ends or a record is rejected. Whatever reads back must
// write again, and its written form must read back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "quorel/bio.h"
#include "quorel/diag.h"
#include "quorel/intern.h"
#include "support/null_stream.h"
#include "fuzz_records.h"

namespace quorel {

namespace {

std::string written(const pnt& tree) {
  BIOBuffer out;
  tree.write(out);
  return out.bytes();
}

void checkRewrite(const pnt& tree) {
  const std::string once = written(tree);
  BIOM again(once.data(), static_cast<int>(once.size()));
  pnt back;
  back.read(again);
  if (again.remaining() != 0 || written(back) != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > (1u << 24)) return 0;
  DiagRedirect redirect(nullStream());  // entries of unknown type print "error"
  forEachRecord(data, size, checkRewrite);
  return 0;
}

}  // namespace quorel
