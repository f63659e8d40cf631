#pragma once
// Byte streams: the intern format reads and writes through BIO, so one tree
// reader serves memory, files and (usock.h) network connections.
//
//   BIOM       reads a block of memory it does not own
//   BIOBuffer  collects written bytes in memory (owned)
//   BIOfs      reads a binary file, or saves one safely (atomic_file.h)
//
// Failures are thrown C strings: "end of file" (BIOM past its end),
// "read error: <path>: <reason>" (a file that cannot be opened, a directory,
// a read that fails or a file shorter than asked: "unexpected end of file"),
// "write error: <path>: <reason>" (a file that cannot be created, written,
// synced or closed; atomic_file.h).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace quorel {

class AtomicFile;

class BIO {
 public:
  virtual ~BIO() = default;
  // Writes len bytes; the base stream ignores them.
  virtual void write(const char* buf, int len);
  // Reads len bytes into buf; the base stream reads nothing.
  virtual void read(char* buf, int len);
  // Bytes still readable, or -1 when the stream cannot know (sockets).
  // Readers of untrusted data bound every count and size by it.
  virtual int64_t remaining() const { return -1; }
};

class BIOM : public BIO {
 public:
  BIOM(const char* data, int size) : data_(data), size_(size < 0 ? 0 : size) {}
  // Copies min(len, what is left) bytes and advances. Nothing left or
  // len <= 0: "end of file", position unchanged. A short read is silent:
  // the rest of buf keeps its bytes (the built-in configuration relies on it).
  void read(char* buf, int len) override;
  int64_t remaining() const override { return size_ - position_; }
  int position() const { return position_; }

 private:
  const char* data_;
  int position_ = 0;
  int size_;
};

class BIOBuffer : public BIO {
 public:
  void write(const char* buf, int len) override;
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }
  void reserve(std::size_t n) { bytes_.reserve(n); }

 private:
  std::string bytes_;
};

class BIOfs : public BIO {
 public:
  // Reading: opens the file; a missing or unreadable file, or a directory,
  // raises "read error: ...". Writing: starts a safe save of the file;
  // "write error: ..." when the target is no regular file or the temporary
  // file beside it cannot be made.
  BIOfs(const std::string& fileName, bool writing);
  // A save not closed is abandoned: the previous file stays as it was.
  ~BIOfs() override;
  BIOfs(const BIOfs&) = delete;
  BIOfs& operator=(const BIOfs&) = delete;

  // Fewer bytes than len (or len < 0): "read error: ...".
  void read(char* buf, int len) override;
  // Any failure: "write error: ...".
  void write(const char* buf, int len) override;
  // Writing: completes the save (sync, close, rename); "write error: ..." on
  // failure. Reading: closes the file. Later reads and writes raise.
  void close();
  // Reading a regular file: bytes left; otherwise -1.
  int64_t remaining() const override;

 private:
  [[noreturn]] void raiseReadError(const char* reason) const;

  std::string path_;
  std::FILE* in_ = nullptr;
  int64_t inSize_ = -1;
  int64_t inPosition_ = 0;
  std::unique_ptr<AtomicFile> out_;
};

}  // namespace quorel
