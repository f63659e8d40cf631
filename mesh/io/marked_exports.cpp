/*
 * Writes a model's marked meshes: saveMarked reformats them into a fresh tree, passes it to the
 * given writer, and dumps it under the caption only after the writer returns, so a failing write
 * raises with nothing dumped.
 */
#include "mesh/io/marked_exports.h"

#include <string_view>

#include "mesh/io/text_writers.h"
#include "mesh/reformat.h"
#include "quorel/diag.h"

namespace quorel {

namespace {

template <class Write>
void saveMarked(pnt& root, const std::string& path, Write write, std::string_view caption) {
  pnt marked = pnt::make(tNameSpace);
  reformatSelected(root, marked);
  traceLabel("maked");
  write(marked, path);
  marked.dump(caption);
}

}  // namespace

void SaveAsX(pnt& root, const std::string& path) {
  saveMarked(
      root, path, [](const pnt& tree, const std::string& p) { writeX(tree, p); }, "SaveAsX::");
}

void SaveAsObj(pnt& root, const std::string& path) {
  saveMarked(
      root, path, [](const pnt& tree, const std::string& p) { writeObj(tree, p); }, "SaveAsObj::");
}

}  // namespace quorel
