// Synthetic-scan truth on arbitrary bytes: every intern record of the input
// is read and, when it parses, taken as a truth map, as a test reading a
// damaged truth file or frame stream would. Only C-string errors may come out.

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "quorel/bio.h"
#include "quorel/diag.h"
#include "quorel/intern.h"
#include "support/null_stream.h"
#include "fuzz_records.h"
#include "tools/synth/frame_truth.h"

namespace quorel {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  DiagRedirect redirect(nullStream());  // entries of unknown type print "error"
  forEachRecord(data, size, [](const pnt& record) {
    try {
      synth::truthFromMap(record.has("truth") ? record.child("truth") : record);
    } catch (const char*) {
      // Not a truth map: the next record may be one.
    }
  });
  return 0;
}

}  // namespace quorel
