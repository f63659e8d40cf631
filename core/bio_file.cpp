/*
 * BIOfs opens a path for one direction only. Writing goes through an AtomicFile that close()
 * commits. Reading uses a stdio stream that is checked as a regular file both before and after the
 * open, and its size feeds remaining(). Reading or writing in the wrong direction, or after close,
 * raises an error naming the path.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "quorel/atomic_file.h"
#include "quorel/bio.h"
#include "quorel/error.h"
#include "quorel/regular_file.h"

namespace quorel {

BIOfs::BIOfs(const std::string& fileName, bool writing) : path_(fileName) {
  if (writing) {
    out_ = std::make_unique<AtomicFile>(fileName);
    return;
  }
  // Checked before the open: opening a FIFO waits for a writer.
  if (const std::optional<std::string> problem = notRegularFile(fileName))
    raiseReadError(*problem == kIsDirectory ? std::strerror(EISDIR) : problem->c_str());
  in_ = std::fopen(fileName.c_str(), "rb");
  if (in_ == nullptr) raiseReadError(std::strerror(errno));
  struct stat info {};
  const int statResult = ::fstat(::fileno(in_), &info);
  // errno is saved at once, because the fclose below may change it before the message is built.
  const int error = errno;
  if (statResult != 0 || !S_ISREG(info.st_mode)) {
    // The path was swapped for something else between the check and the open.
    std::fclose(in_);
    in_ = nullptr;
    raiseReadError(statResult != 0 ? std::strerror(error) : "not a regular file");
  }
  inSize_ = info.st_size;
}

BIOfs::~BIOfs() {
  if (in_ != nullptr) std::fclose(in_);
}

void BIOfs::raiseReadError(const char* reason) const { raiseError("read error: %s: %s", path_.c_str(), reason); }

void BIOfs::read(char* buf, int len) {
  if (in_ == nullptr) raiseReadError(out_ ? "open for writing" : "closed");
  if (len < 0) raiseReadError("negative length");
  const auto wanted = static_cast<std::size_t>(len);
  // A short read raises: with a stream error the message is errno's text, otherwise the file ended
  // before len bytes.
  if (std::fread(buf, 1, wanted, in_) != wanted) {
    raiseReadError(std::ferror(in_) != 0 ? std::strerror(errno) : "unexpected end of file");
  }
  inPosition_ += len;
}

void BIOfs::write(const char* buf, int len) {
  if (!out_) raiseError("write error: %s: %s", path_.c_str(), in_ != nullptr ? "open for reading" : "closed");
  if (len < 0) raiseError("write error: %s: negative length", path_.c_str());
  out_->write(buf, static_cast<std::size_t>(len));
}

void BIOfs::close() {
  if (out_) {
    // Moving out_ out first leaves no writer even if commit throws, so a later write reports the
    // file as closed.
    const auto save = std::move(out_);
    save->commit();
  } else if (in_ != nullptr) {
    std::fclose(in_);
    in_ = nullptr;
  }
}

int64_t BIOfs::remaining() const {
  // -1 means the size is unknown, for example when nothing is open for reading.
  if (in_ == nullptr || inSize_ < 0) return -1;
  return inSize_ - inPosition_;
}

}  // namespace quorel
