#pragma once
// The printed page the user scans on: a Word 97-2003 document of one letter
// page with 52 black squares of 0.75 in on an 8 x 13 grid (7 x 12 inner
// corners, the grid the detection finds), top-left black. Made with the
// maintainer tool tools/checkerboard/checkerboard.py and embedded at build
// time.

#include <cstdint>
#include <span>
#include <string>

namespace quorel {

std::span<const uint8_t> checkerboardDoc();

// Writes the document to `path`, byte for byte, through a temporary file, so
// a failed write keeps an existing file. Raises "write error: <path>: is a
// directory" for a directory, and the save's "write error" messages.
void writeCheckerboard(const std::string& path);

}  // namespace quorel
