#pragma once
// The scan's settings read from the configuration tree: "image"/"cube_size",
// "mesh"/"mesh_thresh", "mesh_intes", "mesh_line", "mesh_iters", the slice
// display's "image"/"scale" and "image"/"offset", the surface method
// "mesh"/"mesh_carve" (0: edges only, 2: carving by the page's grey, 3: the surface fused from the hull of evidence and the edges, otherwise carving by evidence), the page mask overlay
// "image"/"show_mask" (not 0: shown), and the printed board's inner corners
// "image"/"board_columns" and "image"/"board_rows" (each its "value"; the
// board's two are optional and go together: a board that
// detect/board_size.h refuses is reported and the printed page's is used).
// A key that is missing or not a float leaves that setting at its default
// (the cube size at the built-in 6.5 cells; a Mesher setting left out, so
// the Mesher's own default applies; no slice display) and is reported once
// per reader on diag(), naming the key.

#include <set>
#include <string>

#include "quorel/tree.h"
#include "scan/pipeline/scan_settings.h"

namespace quorel {

class ScanSettingsReader {
 public:
  ScanSettings read(const pnt& root);

 private:
  // "block"/"key"/"value" as a float; nothing (reported once) when absent
  // or of another type.
  std::optional<float> value(const pnt& root, const char* block, const char* key, bool reportMissing);
  void reportOnce(const std::string& text);

  std::set<std::string> reported_;
};

}  // namespace quorel
