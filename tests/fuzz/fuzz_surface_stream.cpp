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
#include "fuzz_records.h"
#include "scan/surface/surface_modules.h"

namespace quorel {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::ostringstream quiet;
  DiagRedirect redirect(quiet);
  for (const bool cubes : {false, true}) {
    const std::unique_ptr<cChain> step(cubes ? create_cxcreate() : create_mesher());
    forEachRecord(data, size, [&](const pnt& record) { step->onEvent(record); });
  }
  return 0;
}

}  // namespace quorel
