#pragma once
// Safe saves of files that belong together (a model and its texture, an
// .obj with its .mtl and image): every file is written to its temporary
// file and completed before the first one is renamed into place, so a
// failure while writing any of them leaves every old file as it was, and
// never leaves a new texture beside an old model.
//
// The renames themselves follow one another: only a failed rename (the
// folder vanished, the disk went read-only between two renames) can leave
// part of the set replaced. Failures raise AtomicFile's messages.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorel/atomic_file.h"

namespace quorel {

class AtomicFileSet {
 public:
  // Starts the save of `target` (links followed, as AtomicFile does).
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
