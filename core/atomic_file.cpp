#include "quorel/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "quorel/error.h"

namespace {
[[noreturn]] void raiseWriteError() { raiseError("write error"); }

std::atomic<unsigned> temporaryCounter{0};
}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
  // O_EXCL: never write into a file someone else made under our name; the
  // mode lets the umask decide permissions, as for any new file.
  constexpr int kAttempts = 100;
  int fd = -1;
  for (int i = 0; i < kAttempts && fd < 0; ++i) {
    temporary_ = target_ + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(temporaryCounter++);
    fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) raiseWriteError();
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    ::unlink(temporary_.c_str());
    raiseWriteError();
  }
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() noexcept {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  ::unlink(temporary_.c_str());
}

void AtomicFile::write(const void* data, std::size_t bytes) {
  if (file_ == nullptr) raiseWriteError();
  if (bytes > 0 && std::fwrite(data, 1, bytes, file_) != bytes) raiseWriteError();
}

void AtomicFile::commit() {
  if (file_ == nullptr) raiseWriteError();
  if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) raiseWriteError();
  std::FILE* closing = std::exchange(file_, nullptr);
  const bool closed = std::fclose(closing) == 0;
  if (!closed || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    ::unlink(temporary_.c_str());
    raiseWriteError();
  }
}
