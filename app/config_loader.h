#pragma once
// Loading the configuration tree at start-up.

#include <iosfwd>
#include <string>

#include "quorel/tree.h"

namespace quorel {

// The tree of the declaration file at `path`, or the built-in tree
// (builtin_config.h) when the file cannot be read (a directory, a file that
// is no text: a NUL byte) or what was read of it has no "menu" list. A file
// with an error is used as far as it was read when that part holds the
// menu. A file that exists but is not used whole says why on `err`, naming
// the line of an error; what the parser itself reports goes to diag() and
// standard error.
pnt readConfiguration(const std::string& path, std::ostream& err);

// Puts readConfiguration(path) into getRoot() and, at a debug level other
// than 0, dumps it on diag() with the prefix "config::".
void loadConfiguration(const std::string& path, std::ostream& err);

}  // namespace quorel
