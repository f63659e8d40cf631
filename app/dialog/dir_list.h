#pragma once
// The file dialog's directory lister: the roots to jump to, and the
// directories and files of one directory, each sorted byte-wise.

#include <string>
#include <vector>

namespace quorel {

struct DirList {
  std::string cwd;                 // the working directory after the last listing
  std::vector<std::string> roots;  // USERPROFILE when set, else HOME when set; then "/"
  std::vector<std::string> files;  // entries that are not directories
  std::vector<std::string> dirs;   // directories: ".." kept, "." and other dot names left out

  // Fills the lists for `path` (relative to the working directory, which is
  // left as it was). Raises "Dir error: <path>: <reason>" when the directory
  // cannot be read; the lists then stay as they were.
  void list(const std::string& path);

  // Changes the process working directory to `path`, then lists ".".
  // Raises "Dir error: <path>: <reason>" when it cannot change there.
  void enter(const std::string& path);
};

// The roots a user can jump to: the profile directory (USERPROFILE when set,
// else HOME), then "/". There are no drive letters on this platform.
std::vector<std::string> dialogRoots();

}  // namespace quorel
