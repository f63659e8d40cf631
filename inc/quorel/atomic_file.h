#pragma once
// Safe saves for every file writer of the system. Bytes go to a new
// temporary file beside the target ("<target>.tmp.<pid>.<n>"); commit()
// flushes, syncs and closes it, checking each step, and only then renames it
// over the target. Until commit() succeeds the target is untouched; an
// AtomicFile destroyed without a successful commit removes its temporary
// file, so a failed save never destroys the previous file.
//
// Every failure raises the C string "write error" (creating the temporary
// file, any write, the flush, the sync, the close, the rename).

#include <cstddef>
#include <cstdio>
#include <string>

class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(const void* data, std::size_t bytes);
  // Makes the written bytes the target's content. Further writes raise.
  void commit();

  const std::string& target() const { return target_; }
  const std::string& temporaryPath() const { return temporary_; }

 private:
  void discard() noexcept;

  std::string target_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
};
