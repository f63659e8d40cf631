#pragma once
// Tab in the file dialog: the name being typed completed from the folder
// it is in.

#include <string>

namespace quorel {

// `typed` with its last name (after its last '/') completed from the
// entries of its folder (the part before; relative to `cwd` unless it
// starts with '/'): to the one entry that begins with it, followed by '/'
// for a folder; with several, to the longest beginning they share (never
// inside a UTF-8 character); `typed` as it is when none does or the folder
// cannot be read. Entries whose names begin with '.' count only when the
// typed name does. With `foldersOnly`, files are passed over.
std::string completedPath(const std::string& typed, const std::string& cwd, bool foldersOnly = false);

}  // namespace quorel
