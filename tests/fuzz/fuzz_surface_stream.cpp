// Arbitrary bytes as a saved volume stream (intern records: header, slices,
// end) fed to both surface steps, as quorel-tool surface reads a file. Any
// C-string error is a clean answer; crashes, sanitizer reports, hangs and
// runaway memory are faults.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>

#include "quorel/bio.h"
#include "quorel/diag.h"
#include "scan/surface_modules.h"

namespace quorel {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::ostringstream quiet;
  DiagRedirect redirect(quiet);
  for (const bool cubes : {false, true}) {
    BIOM in(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const std::unique_ptr<cChain> step(cubes ? create_cxcreate() : create_mesher());
    try {
      while (in.remaining() > 0) {
        pnt record;
        record.read(in);
        step->onEvent(record);
      }
    } catch (const char*) {
    }
  }
  return 0;
}

}  // namespace quorel
