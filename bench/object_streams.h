#pragma once
// Where the benchmarks over the synthetic object set keep each object's
// frame stream: QUOREL_KEEP_STREAMS=DIR keeps it in DIR (and reuses it on
// the next run), else it goes to the temporary directory and is removed.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorel {

struct ObjectStream {
  std::string path;
  bool kept = false;  // in the kept directory: reuse it, leave it there
};

inline ObjectStream objectStream(std::string_view name) {
  const char* keep = std::getenv("QUOREL_KEEP_STREAMS");
  const std::filesystem::path dir = keep ? std::filesystem::path(keep) : std::filesystem::temp_directory_path();
  return {(dir / ("quorel-bench-" + std::string(name) + ".ns")).string(), keep != nullptr};
}

}  // namespace quorel
