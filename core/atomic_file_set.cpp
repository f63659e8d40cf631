#include "quorel/atomic_file_set.h"

#include <cassert>

namespace quorel {

AtomicFile& AtomicFileSet::add(std::string target) {
  files_.push_back(std::make_unique<AtomicFile>(std::move(target)));
  return *files_.back();
}

AtomicFile& AtomicFileSet::addBesideFirst(std::string_view name) {
  assert(!files_.empty());
  return add(directoryOf(files_.front()->destination()) + std::string(name));
}

void AtomicFileSet::commit() {
  for (const auto& file : files_) file->complete();
  for (const auto& file : files_) file->commit();
}

}  // namespace quorel
