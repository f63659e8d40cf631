#pragma once
// Text form of tree values for diagnostics. A dump line is
//   prefix name " <" declared-type-name "> = " value "\n"
// nested maps extend the prefix by "::::::", lists by "++++".
// Dumps go to diag() (diag.h), one flushed line at a time.

#include <iosfwd>

namespace quorel {

class varitype;
class cArray;

// Scalars as numbers (tChar/tUchar as the byte itself, tHalf as a float),
// strings as text, arrays through printArray; maps, lists and tEmpty print
// nothing.
void printValue(std::ostream& out, const varitype& value);
// Element type name, then "[nz][ny][nx]", e.g. tFloat[1][480][640].
void printArray(std::ostream& out, const cArray& array);

}  // namespace quorel
