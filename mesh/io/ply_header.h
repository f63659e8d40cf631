#pragma once
// A check of a PLY file's header before the library parses it.

#include <cstdint>
#include <string>

namespace quorel {

// The header's element counts must fit in the bytes after it: the least
// each item takes (its fixed properties and list counts in a binary file,
// a number and a separator in text) times its count. The library would
// otherwise spend minutes on a header that promises a billion vertices.
// Raises "<path>: the PLY header announces more items than the file holds"
// or "<path>: a PLY element without a count"; a header without its
// "end_header" line (the library would wait for more of it) raises "<path>:
// the PLY header is cut: the file ends before "end_header"" or "<path>: the
// PLY header does not end within 64 KiB".
void checkPlyCounts(const std::string& path, uint64_t fileSize);

}  // namespace quorel
