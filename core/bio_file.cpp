#include <sys/stat.h>

#include "quorel/atomic_file.h"
#include "quorel/bio.h"
#include "quorel/error.h"

BIOfs::BIOfs(const std::string& fileName, bool writing) {
  if (writing) {
    out_ = std::make_unique<AtomicFile>(fileName);
    return;
  }
  in_ = std::fopen(fileName.c_str(), "rb");
  if (in_ == nullptr) raiseError("read error");
  struct stat info {};
  if (::fstat(::fileno(in_), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(in_);
    raiseError("read error");
  }
  if (S_ISREG(info.st_mode)) inSize_ = info.st_size;
}

BIOfs::~BIOfs() {
  if (in_ != nullptr) std::fclose(in_);
}

void BIOfs::read(char* buf, int len) {
  if (in_ == nullptr || len < 0) raiseError("read error");
  const auto wanted = static_cast<std::size_t>(len);
  if (std::fread(buf, 1, wanted, in_) != wanted) raiseError("read error");
  inPosition_ += len;
}

void BIOfs::write(const char* buf, int len) {
  if (!out_ || len < 0) raiseError("write error");
  out_->write(buf, static_cast<std::size_t>(len));
}

void BIOfs::close() {
  if (out_) {
    const auto save = std::move(out_);
    save->commit();
  } else if (in_ != nullptr) {
    std::fclose(in_);
    in_ = nullptr;
  }
}

int64_t BIOfs::remaining() const {
  if (in_ == nullptr || inSize_ < 0) return -1;
  return inSize_ - inPosition_;
}
