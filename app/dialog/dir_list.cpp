/*
 * Lists a directory with POSIX calls, splitting the names into directories and files, and changes
 * the process working directory for navigation. Results are built in locals and assigned only
 * after every call that can raise has passed, so a failed listing leaves the previous lists
 * intact.
 */
#include "app/dialog/dir_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quorel/error.h"

namespace quorel {

namespace {
struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

[[noreturn]] void dirError(const std::string& path, int error) {
  raiseError("Dir error: %s: %s", path.c_str(), std::strerror(error));
}

// Follows symbolic links, as opening the entry as a directory would.
bool isDirectory(const std::string& path) {
  // stat follows links, so a link to a directory is listed as a directory and a broken link as a
  // file.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
}  // namespace

std::vector<std::string> dialogRoots() {
  std::vector<std::string> roots;
  const char* profile = std::getenv("USERPROFILE");
  // An empty USERPROFILE counts as unset.
  if (profile == nullptr || *profile == '\0') profile = std::getenv("HOME");
  if (profile != nullptr && *profile != '\0') roots.emplace_back(profile);
  roots.emplace_back("/");
  return roots;
}

void DirList::list(const std::string& path) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
  if (!dir) dirError(path, errno);
  std::vector<std::string> newFiles, newDirs;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == ".") continue;
    if (isDirectory(path + "/" + name)) {
      // Hidden directories are dropped, but ".." is kept for going up; hidden files still appear
      // among the files.
      if (name[0] == '.' && name != "..") continue;
      newDirs.push_back(name);
    } else {
      newFiles.push_back(name);
    }
  }
  std::sort(newFiles.begin(), newFiles.end());
  std::sort(newDirs.begin(), newDirs.end());
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error) dirError(".", error.value());
  roots = dialogRoots();
  files = std::move(newFiles);
  dirs = std::move(newDirs);
  cwd = current.string();
}

void DirList::enter(const std::string& path) {
  if (::chdir(path.c_str()) != 0) dirError(path, errno);
  list(".");
}

}  // namespace quorel
