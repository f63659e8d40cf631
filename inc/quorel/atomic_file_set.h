#pragma once
// Safe saves of files that belong together (a model and its texture, an
// .obj with its .mtl and image): every file is written to its temporary
// file and completed before the first one is renamed into place, so a
// failure while writing any of them leaves every old file as it was, and
// never leaves a new texture beside an old model.
//
// The renames follow one another under a journal (save_journal.h): a kill
// or a failed rename between two of them leaves the journal, and the next
// save into the folder, or the next read of a file of the set, completes
// the set first. Every file of a set lies in one folder. Failures raise
// AtomicFile's messages.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorel/atomic_file.h"

namespace quorel {

class AtomicFileSet {
 public:
  // Starts the save of `target` (links followed, as AtomicFile does): the
  // first file of the set, or one in the same folder.
  AtomicFile& add(std::string target);
  // Starts the save of `name` in the folder of the first file's destination,
  // so that companions land beside the file that names them even when the
  // first target is a link into another folder. The set must not be empty.
  AtomicFile& addBesideFirst(std::string_view name);
  // Completes every file, then renames them in the order they were added.
  void commit();

 private:
  std::vector<std::unique_ptr<AtomicFile>> files_;
};

}  // namespace quorel
