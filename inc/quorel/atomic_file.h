#pragma once
// Safe saves for every file writer of the system. Bytes go to a new
// temporary file beside the destination (".quorel-<pid>-<n>.tmp");
// commit() flushes, syncs and closes it, checking each step, and only then
// renames it over the destination. Until commit() succeeds the destination
// is untouched; an AtomicFile destroyed without a successful commit removes
// its temporary file, so a failed save never destroys the previous file.
//
// The destination is the target itself, or, when the target is a symbolic
// link, the file the link names (followed link by link, the temporary file
// beside that file), so a save through a link updates the file and keeps
// the link. An existing destination keeps its permission bits.
//
// Failures raise C strings that name the path and the reason:
//   "write error: <path>: <strerror>"  creating the temporary file, any
//       write, the flush, the sync, the close, the rename
//   "write error: <target>: not a regular file, not replaced"  the target
//       (or what its links name) exists and is a directory, a device, a
//       FIFO or a socket: a save never turns one into a regular file
//   "write error: <target>: too many levels of symbolic links"
//   "write error: <target>: the file is read-only, not replaced" / "...:
//       the file is read-only and another user's, not replaced": a target
//       without any write permission bit is replaced only while a
//       ReadOnlyReplacement lives (the user asked), and only when it is
//       the user's own
//
// Before it starts, a save tidies its folder (save_journal.h): it
// completes sets that a kill interrupted and removes the temporary files
// of killed saves older than a day.

#include <cstddef>
#include <cstdio>
#include <string>

namespace quorel {

class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(const void* data, std::size_t bytes);
  // Flushes, syncs and closes the temporary file, checking each step; the
  // destination is still untouched. Saves of several files that belong
  // together complete every file before the first one is committed
  // (AtomicFileSet). Further writes raise.
  void complete();
  // Makes the written bytes the destination's content (completing the file
  // first when needed). Further writes raise.
  void commit();

  const std::string& target() const { return target_; }
  // The file that commit() replaces: the target with its links followed.
  const std::string& destination() const { return destination_; }
  const std::string& temporaryPath() const { return temporary_; }
  // Leaves the completed temporary file to a set's journal: neither the
  // destructor nor a signal removes it any more.
  void handOver();

 private:
  void discard() noexcept;

  std::string target_;
  std::string destination_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  bool completed_ = false;  // closed, the temporary file awaits its rename
};

// While one lives (in this thread), saves may replace read-only files the
// user owns: the user asked for it (the tools' --force, a repeated save in
// the window).
class ReadOnlyReplacement {
 public:
  ReadOnlyReplacement();
  ~ReadOnlyReplacement();
  ReadOnlyReplacement(const ReadOnlyReplacement&) = delete;
  ReadOnlyReplacement& operator=(const ReadOnlyReplacement&) = delete;
};

// Whether `target` (links followed) is a regular file of this user without
// any write permission bit: one a save replaces only when asked.
bool isOwnReadOnlyFile(const std::string& target);

// Checks, before a long job whose result goes to `target`, that the save
// can start: the folder exists and takes a new file, and the target is no
// folder, device, FIFO or socket. Raises what AtomicFile's constructor
// raises ("write error: <path>: <reason>"); leaves nothing behind.
void checkSaveTarget(const std::string& target);

// The directory part of `path` up to and with its last '/', "" for a bare
// name.
std::string directoryOf(const std::string& path);

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of the saves
// in progress before the process ends by the signal as it would have
// without the handler. Programs call it once at start.
void removeTemporaryFilesOnSignal();

}  // namespace quorel
