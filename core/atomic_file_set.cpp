/*
 * Collects AtomicFile objects and commits them as one set. A lone file commits by itself. Several
 * files must share one folder: each is completed, a set journal records their bare-name renames,
 * each file is handed over, and then the journal is completed.
 */
#include "quorel/atomic_file_set.h"

#include <cassert>

#include "quorel/save_journal.h"

namespace quorel {

AtomicFile& AtomicFileSet::add(std::string target) {
  files_.push_back(std::make_unique<AtomicFile>(std::move(target)));
  return *files_.back();
}

AtomicFile& AtomicFileSet::addBesideFirst(std::string_view name) {
  assert(!files_.empty());
  // The name is joined to the first file's folder, because commit asserts that every file in the
  // set shares that folder.
  return add(directoryOf(files_.front()->destination()) + std::string(name));
}

void AtomicFileSet::commit() {
  for (const auto& file : files_) file->complete();
  if (files_.size() == 1) return files_.front()->commit();
  const std::string folder = directoryOf(files_.front()->destination());
  SetRenames renames;
  for (const auto& file : files_) {
    // The journal names bare files of one folder.
    assert(directoryOf(file->destination()) == folder);
    renames.emplace_back(file->temporaryPath().substr(folder.size()), file->destination().substr(folder.size()));
  }
  const std::string journal = writeSetJournal(folder, renames);
  for (const auto& file : files_) file->handOver();
  completeSetJournal(journal);
}

}  // namespace quorel
