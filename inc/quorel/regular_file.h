#pragma once
// Frame streams and models are read from regular files only: a FIFO blocks
// the open until some writer comes (the window froze for good), a device
// may read without end, and a folder reads as nothing. (A configuration
// may still come through a pipe.)

#include <optional>
#include <string>

namespace quorel {

inline constexpr const char* kIsDirectory = "is a directory";
inline constexpr const char* kNotRegularFile = "not a regular file";

// Why `path` cannot be read as a regular file (kIsDirectory,
// kNotRegularFile, or the system's reason when it cannot be looked at, e.g.
// "No such file or directory"), or nothing when it is one. Symbolic links
// are followed.
std::optional<std::string> notRegularFile(const std::string& path);

}  // namespace quorel
