/*
 * Prints values and trees to diag. printValue writes one varitype, showing arrays as their element
 * type and z, y, x sizes. cNameSpace::dump writes one line per entry and recurses into maps and
 * lists with a longer prefix, and cNameSpaceArray::dump prints its size and then each item's map.
 */
#include "quorel/tree_dump.h"

#include <ostream>
#include <sstream>

#include "quorel/diag.h"
#include "quorel/tree.h"

namespace quorel {

void printArray(std::ostream& out, const cArray& array) {
  // For example, float elements of size 2 by 3 by 4 print as "tFloat[2][3][4]".
  out << typeName(array.type) << "[" << array.nz << "][" << array.ny << "][" << array.nx << "]";
}

void printValue(std::ostream& out, const varitype& value) {
  switch (value.type()) {
    // 8-bit values print as characters, not as numbers.
    case tChar: out << static_cast<char>(value.getv<tChar>()); break;
    case tUchar: out << static_cast<char>(value.getv<tUchar>()); break;
    case tShort: out << value.getv<tShort>(); break;
    case tUshort: out << value.getv<tUshort>(); break;
    case tInt: out << value.getv<tInt>(); break;
    case tUint: out << value.getv<tUint>(); break;
    // A half is widened to float, because that is how the stream prints it.
    case tHalf: out << static_cast<float>(value.getv<tHalf>()); break;
    case tFloat: out << value.getv<tFloat>(); break;
    case tDouble: out << value.getv<tDouble>(); break;
    case tString: out << value.getv<tString>(); break;
    case tArray: printArray(out, value.getv<tArray>()); break;
    // Maps, lists and empty values print nothing here; dump walks maps and lists itself.
    default: break;
  }
}

namespace {
// Each line is built in its own stream and flushed whole.
void writeLine(const std::ostringstream& line) { diag() << line.str() << std::flush; }
}  // namespace

void cNameSpace::dump(std::string_view prefix) const {
  for (const auto& [name, entry] : entries_) {
    std::ostringstream line;
    line << prefix << name << " <" << typeName(entry.type) << "> = ";
    // An entry with no value prints nothing after "=".
    if (const varitype* v = entry.value.value()) printValue(line, *v);
    line << "\n";
    writeLine(line);
    if (entry.type == tNameSpace) {
      entry.value.rNs().dump(std::string(prefix) + "::::::");
    } else if (entry.type == tNameSpaceArray) {
      entry.value.rNsa().dump(std::string(prefix) + "++++");
    }
  }
}

void cNameSpaceArray::dump(std::string_view prefix) const {
  std::ostringstream head;
  head << prefix << "size =" << items_.size() << "\n";
  writeLine(head);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    std::ostringstream line;
    line << prefix << "[" << i << "]\n";
    writeLine(line);
    // Items are dumped with the list's own prefix, not a longer one.
    items_[i].rNs().dump(prefix);
  }
}

}  // namespace quorel
