#include "quorel/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "quorel/error.h"
#include "quorel/save_journal.h"

namespace quorel {

namespace {
// Links followed before a save gives up (the kernel's own limit).
constexpr int kMaxLinkSteps = 40;

[[noreturn]] void raiseWriteError(const std::string& path, int error) {
  raiseError("write error: %s: %s", path.c_str(), std::strerror(error));
}

std::atomic<unsigned> temporaryCounter{0};
thread_local int readOnlyReplacements = 0;

// A destination without any write bit is the user's way of keeping it.
void refuseReadOnly(const std::string& target, const struct stat& info) {
  if ((info.st_mode & 0222) != 0) return;
  if (info.st_uid != ::geteuid())
    raiseError("write error: %s: the file is read-only and another user's, not replaced", target.c_str());
  if (readOnlyReplacements == 0) raiseError("write error: %s: the file is read-only, not replaced", target.c_str());
}

// Temporary files of the saves in progress, for the signal handler: plain
// atomic pointers, since a handler may only read memory and call unlink.
// Saves beyond the slots still work; only their clean-up on a signal is lost.
constexpr std::size_t kTrackedSaves = 64;
std::array<std::atomic<const char*>, kTrackedSaves> liveTemporaries{};

void track(const char* path) noexcept {
  for (auto& slot : liveTemporaries) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, path)) return;
  }
}

void untrack(const char* path) noexcept {
  for (auto& slot : liveTemporaries) {
    const char* held = path;
    if (slot.compare_exchange_strong(held, nullptr)) return;
  }
}

extern "C" void removeTemporariesAndEnd(int signal) {
  for (auto& slot : liveTemporaries) {
    if (const char* path = slot.load()) ::unlink(path);
  }
  // The handler was reset on entry (SA_RESETHAND) and the signal is not
  // blocked (SA_NODEFER): raising it again ends the process as it would have.
  std::raise(signal);
}

// Follows `target` link by link to the file a save replaces. Fills `mode`
// with the permission bits of an existing file (-1 for a new one).
std::string resolveDestination(const std::string& target, mode_t& mode, bool& exists) {
  std::string path = target;
  for (int step = 0; step <= kMaxLinkSteps; ++step) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) raiseWriteError(target, errno);
      exists = false;
      return path;
    }
    if (S_ISREG(info.st_mode)) {
      refuseReadOnly(target, info);
      exists = true;
      mode = info.st_mode & 07777;
      return path;
    }
    if (!S_ISLNK(info.st_mode)) raiseError("write error: %s: not a regular file, not replaced", target.c_str());
    std::string link(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0) raiseWriteError(target, errno);
    if (static_cast<std::size_t>(length) >= link.size()) raiseWriteError(target, ENAMETOOLONG);
    link.resize(static_cast<std::size_t>(length));
    path = link.starts_with('/') ? link : directoryOf(path) + link;
  }
  raiseError("write error: %s: too many levels of symbolic links", target.c_str());
}
}  // namespace

std::string directoryOf(const std::string& path) {
  const auto cut = path.rfind('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
  mode_t mode = 0;
  bool exists = false;
  destination_ = resolveDestination(target_, mode, exists);
  tidySaveFolder(directoryOf(destination_));
  // O_EXCL: never write into a file someone else made under our name; the
  // mode lets the umask decide permissions of a new file.
  constexpr int kAttempts = 100;
  int fd = -1;
  for (int i = 0; i < kAttempts && fd < 0; ++i) {
    // A short name beside the target: the target's own name may already be
    // near the file system's 255-byte limit.
    temporary_ = directoryOf(destination_) + ".quorel-" + std::to_string(::getpid()) + "-" +
                 std::to_string(temporaryCounter++) + ".tmp";
    fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) raiseWriteError(destination_, errno);
  track(temporary_.c_str());
  const int error = exists && ::fchmod(fd, mode) != 0 ? errno : 0;
  file_ = error == 0 ? ::fdopen(fd, "wb") : nullptr;
  if (file_ == nullptr) {
    const int failure = error != 0 ? error : errno;
    ::close(fd);
    ::unlink(temporary_.c_str());
    untrack(temporary_.c_str());
    raiseWriteError(destination_, failure);
  }
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() noexcept {
  if (file_ == nullptr && !completed_) return;
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  completed_ = false;
  ::unlink(temporary_.c_str());
  untrack(temporary_.c_str());
}

void AtomicFile::handOver() {
  assert(completed_);
  untrack(temporary_.c_str());
  completed_ = false;
}

bool isOwnReadOnlyFile(const std::string& target) {
  struct stat info {};
  return ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0 &&
         info.st_uid == ::geteuid();
}

ReadOnlyReplacement::ReadOnlyReplacement() { ++readOnlyReplacements; }
ReadOnlyReplacement::~ReadOnlyReplacement() { --readOnlyReplacements; }

void AtomicFile::write(const void* data, std::size_t bytes) {
  if (file_ == nullptr) raiseWriteError(destination_, EBADF);
  if (bytes > 0 && std::fwrite(data, 1, bytes, file_) != bytes) raiseWriteError(destination_, errno);
}

void AtomicFile::complete() {
  if (completed_) return;
  if (file_ == nullptr) raiseWriteError(destination_, EBADF);
  if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) raiseWriteError(destination_, errno);
  std::FILE* closing = std::exchange(file_, nullptr);
  if (std::fclose(closing) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    untrack(temporary_.c_str());
    raiseWriteError(destination_, error);
  }
  completed_ = true;
}

void AtomicFile::commit() {
  complete();
  completed_ = false;
  const int error = std::rename(temporary_.c_str(), destination_.c_str()) == 0 ? 0 : errno;
  if (error != 0) ::unlink(temporary_.c_str());
  untrack(temporary_.c_str());
  if (error != 0) raiseWriteError(destination_, error);
}

void checkSaveTarget(const std::string& target) {
  // The same steps as a real save, up to its first byte: a temporary file
  // made beside the destination and removed again.
  const AtomicFile probe(target);
}

void removeTemporaryFilesOnSignal() {
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndEnd;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace quorel
