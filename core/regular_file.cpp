/*
 * Tells why a path is not a regular file: the stat error text, kIsDirectory, or kNotRegularFile.
 * It returns nothing when the path is a regular file, and stat follows symbolic links.
 */
#include "quorel/regular_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace quorel {

std::optional<std::string> notRegularFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::string(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return std::string(kIsDirectory);
  if (!S_ISREG(info.st_mode)) return std::string(kNotRegularFile);
  return std::nullopt;
}

}  // namespace quorel
