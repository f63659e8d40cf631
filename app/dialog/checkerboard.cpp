/*
 * Serves the embedded page bytes and writes them out through AtomicFile, committing only after the
 * whole buffer has been written.
 */
#include "app/dialog/checkerboard.h"

#include <filesystem>

#include "quorel/atomic_file.h"
#include "quorel/error.h"

namespace quorel {

// Defined in the file the build generates from app/resources/checkerboard.doc.
extern const uint8_t kCheckerboardDocBytes[];
extern const std::size_t kCheckerboardDocSize;

std::span<const uint8_t> checkerboardDoc() { return {kCheckerboardDocBytes, kCheckerboardDocSize}; }

void writeCheckerboard(const std::string& path) {
  // A failed status check is treated as "not a directory", and the write goes ahead.
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) raiseError("write error: %s: is a directory", path.c_str());
  AtomicFile file(path);
  const auto bytes = checkerboardDoc();
  file.write(bytes.data(), bytes.size());
  file.commit();
}

}  // namespace quorel
