// Intern writer. Two passes: measure() checks the whole tree and records the
// size of every namespace record in pre-order; emit() then writes, taking
// the sizes in the same order, so nothing is written unless all of it can be.

#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>
#include <string_view>
#include <vector>

#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/intern.h"

namespace quorel {

namespace {

// Text up to its first zero byte: what a name or string stores.
std::string_view storedText(std::string_view s) { return s.substr(0, std::min(s.find('\0'), s.size())); }

// The stored length counts the terminating zero: "abc" and "abc\0def" both store 4. The same cap
// as the reader's string limit applies.
int64_t storedLength(std::string_view s) {
  const auto length = static_cast<int64_t>(storedText(s).size()) + 1;
  if (length > kMaxInternStringLength) raiseError("Write Error: name or string too long");
  return length;
}

// The value of an entry declared code (1..13); anything else is a type error.
const varitype& valueAs(const NsEntry& entry) {
  const varitype* v = entry.value.value();
  // A null value, or a value whose type differs from the declared code, raises before anything is
  // measured or written.
  if (v == nullptr || v->type() != entry.type) varitype::throwTypeError();
  return *v;
}

int64_t checkedArraySize(const cArray& a) {
  const int64_t bytes = cArray::checkedByteSize(a.type, a.nx, a.ny, a.nz);
  if (bytes < 0 || (bytes > 0 && a.data() == nullptr)) raiseError("Write Error: bad array");
  // The 20 bytes are the five int32 fields of emitArray's head; an array of 64 data bytes measures
  // 84.
  return bytes + 20;
}

void printBadType() { diag() << "error\n" << std::flush; }

// One instance serves one write. sizes_ and next_ tie the measuring pass to the emitting pass, so
// both must walk the tree in the same order.
class InternWriter {
 public:
  explicit InternWriter(BIO& out) : out_(out) { buffer_.reserve(kBufferSize); }

  void writeMap(const cNameSpace& map) {
    // Measuring first means any bad entry raises before a byte reaches out_; the final flush
    // pushes out whatever is still buffered.
    measureMap(map, 0);
    emitMap(map);
    flush();
  }
  void writeList(const cNameSpaceArray& list) {
    measureList(list, 0);
    emitList(list);
    flush();
  }
  void writeArray(const cArray& array) {
    // An array record has no size field, so only the check is needed before emitting.
    checkedArraySize(array);
    emitArray(array);
    flush();
  }

  int64_t measureMap(const cNameSpace& map, int depth) {
    if (depth > kMaxInternDepth) raiseError("Write Error: tree too deep");
    const std::size_t slot = sizes_.size();
    // The slot is reserved before recursing, so a parent's size precedes its children's, which is
    // the pre-order emitMap consumes.
    sizes_.push_back(0);
    // 16 covers the 8-byte size, tag and count. Each entry adds its stored name length plus 8
    // (length prefix and type). A map holding only a 4-byte int named "x" measures 16 + 2 + 8 + 4
    // = 30.
    int64_t total = 16;
    for (const auto& [name, entry] : map) total += storedLength(name) + 8 + measurePayload(entry, depth);
    sizes_[slot] = total;
    return total;
  }

  int64_t measureList(const cNameSpaceArray& list, int depth) {
    // 8 covers the tag and count. Each element must be a namespace and is measured one level
    // deeper, matching how the reader nests lists.
    int64_t total = 8;
    for (const pnt& element : list) {
      if (element.type() != tNameSpace) varitype::throwTypeError();
      total += measureMap(element.rNs(), depth + 1);
    }
    return total;
  }

 private:
  int64_t measurePayload(const NsEntry& entry, int depth) {
    // Invalid or empty type codes add no payload bytes; emitPayload writes only a diagnostic for
    // them, so the measured size still matches.
    if (!isTypeCode(entry.type) || entry.type == tEmpty) return 0;
    const varitype& v = valueAs(entry);
    switch (entry.type) {
      case tString: return storedLength(v.getv<tString>()) + 4;
      case tNameSpace: return measureMap(v.getv<tNameSpace>(), depth + 1);
      case tArray: return checkedArraySize(v.getv<tArray>());
      // depth is passed unchanged because measureList adds one per element.
      case tNameSpaceArray: return measureList(v.getv<tNameSpaceArray>(), depth);
      default: return elementSize(entry.type);
    }
  }

  void emitMap(const cNameSpace& map) {
    // next_ advances in the same pre-order in which measureMap pushed sizes, so each record gets
    // its own size.
    const auto size = static_cast<uint64_t>(sizes_[next_++]);
    put(&size, 8);
    putInt(kInternMapTag);
    putInt(static_cast<int32_t>(map.size()));
    // All names and types go out before any payload; the second loop iterates in the same order,
    // so the payloads line up with the table.
    for (const auto& [name, entry] : map) {
      putString(name);
      putInt(entry.type);
    }
    for (const auto& [name, entry] : map) emitPayload(entry);
  }

  void emitPayload(const NsEntry& entry) {
    if (!isTypeCode(entry.type) || entry.type == tEmpty) {
      printBadType();
      return;
    }
    const varitype& v = valueAs(entry);
    switch (entry.type) {
      case tChar: put(&v.getv<tChar>(), 1); break;
      case tUchar: put(&v.getv<tUchar>(), 1); break;
      case tShort: put(&v.getv<tShort>(), 2); break;
      case tUshort: put(&v.getv<tUshort>(), 2); break;
      case tInt: put(&v.getv<tInt>(), 4); break;
      case tUint: put(&v.getv<tUint>(), 4); break;
      case tHalf: {
        // A half is stored as its raw 16 bits.
        const uint16_t bits = v.getv<tHalf>().bits();
        put(&bits, 2);
        break;
      }
      case tFloat: put(&v.getv<tFloat>(), 4); break;
      case tDouble: put(&v.getv<tDouble>(), 8); break;
      case tString: putString(v.getv<tString>()); break;
      case tNameSpace: emitMap(v.getv<tNameSpace>()); break;
      case tArray: emitArray(v.getv<tArray>()); break;
      case tNameSpaceArray: emitList(v.getv<tNameSpaceArray>()); break;
      default: break;
    }
  }

  void emitArray(const cArray& array) {
    // These five int32 fields are the 20 bytes counted in checkedArraySize.
    const int32_t head[5] = {kInternArrayTag, array.nx, array.ny, array.nz, array.type};
    put(head, sizeof head);
    put(array.data(), array.byteSize());
  }

  void emitList(const cNameSpaceArray& list) {
    putInt(kInternListTag);
    putInt(static_cast<int32_t>(list.size()));
    for (const pnt& element : list) emitMap(element.rNs());
  }

  void putInt(int32_t v) { put(&v, 4); }

  void putString(std::string_view s) {
    // Only the text before the first zero is written, followed by one zero, and the length prefix
    // counts that zero, as storedLength does.
    const std::string_view text = storedText(s);
    putInt(static_cast<int32_t>(text.size() + 1));
    put(text.data(), static_cast<int64_t>(text.size()));
    put("", 1);
  }

  // Small fields gather in a buffer; large blocks go straight to the stream
  // in pieces that fit its int length.
  void put(const void* data, int64_t bytes) {
    const auto* p = static_cast<const char*>(data);
    // Small writes are appended to the buffer. A larger one first flushes the buffer, so bytes
    // stay in order, then goes straight out in pieces of at most 1 << 30 to fit write's int
    // length.
    if (bytes <= static_cast<int64_t>(kBufferSize - buffer_.size())) {
      buffer_.insert(buffer_.end(), p, p + bytes);
      return;
    }
    flush();
    while (bytes > 0) {
      const int piece = static_cast<int>(std::min<int64_t>(bytes, kMaxPiece));
      out_.write(p, piece);
      p += piece;
      bytes -= piece;
    }
  }

  void flush() {
    // The buffer never exceeds 64 KiB, so its size fits the int cast.
    if (!buffer_.empty()) out_.write(buffer_.data(), static_cast<int>(buffer_.size()));
    buffer_.clear();
  }

  static constexpr std::size_t kBufferSize = 64 * 1024;
  static constexpr int64_t kMaxPiece = 1 << 30;

  BIO& out_;
  std::vector<int64_t> sizes_;  // namespace record sizes in pre-order
  std::size_t next_ = 0;
  std::vector<char> buffer_;
};

}  // namespace

void cNameSpace::write(BIO& out) const { InternWriter(out).writeMap(*this); }
void cNameSpaceArray::write(BIO& out) const { InternWriter(out).writeList(*this); }
void cArray::write(BIO& out) const { InternWriter(out).writeArray(*this); }

void pnt::write(BIO& out) const {
  // A pnt without a payload raises; otherwise its payload is written as a namespace.
  if (!hasPayload()) raiseError("MustBe pnt ");
  rNs().write(out);
}

int64_t cNameSpace::serialSize() const {
  // The writer is built only to measure; the result equals the byte count write would produce.
  BIO none;
  return InternWriter(none).measureMap(*this, 0);
}

int64_t cNameSpaceArray::serialSize() const {
  BIO none;
  return InternWriter(none).measureList(*this, 0);
}

// Includes the 20-byte head along with the data bytes.
int64_t cArray::serialSize() const { return checkedArraySize(*this); }

void saveIntern(const std::string& path, const pnt& tree) {
  BIOfs out(path, true);
  tree.write(out);
  out.close();
}

}  // namespace quorel
