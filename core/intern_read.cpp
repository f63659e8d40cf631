// Intern reader. Every count and size is checked against what the stream
// can still hold before anything is allocated; nesting is capped; a record
// is built aside and handed over only when complete.

#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/intern.h"

namespace quorel {

namespace {

constexpr int64_t kUnbounded = std::numeric_limits<int64_t>::max();
// The least bytes one table entry (length, a name of just its zero, type)
// and one namespace record (size, tag, count) take.
constexpr int64_t kMinEntryBytes = 9;
constexpr int64_t kMinRecordBytes = 16;
// First piece of array data taken from a stream of unknown length; each
// further piece is as large as what arrived before.
constexpr int64_t kFirstArrivalBytes = int64_t{1} << 20;

[[noreturn]] void readError() { raiseError("Read Error"); }

void reverseElements(char* data, int64_t bytes, int size) {
  switch (size) {
    case 2:
      for (int64_t i = 0; i < bytes; i += 2) std::swap(data[i], data[i + 1]);
      break;
    case 4:
      for (int64_t i = 0; i < bytes; i += 4) {
        uint32_t v;
        std::memcpy(&v, data + i, 4);
        v = __builtin_bswap32(v);
        std::memcpy(data + i, &v, 4);
      }
      break;
    case 8:
      for (int64_t i = 0; i < bytes; i += 8) {
        uint64_t v;
        std::memcpy(&v, data + i, 8);
        v = __builtin_bswap64(v);
        std::memcpy(data + i, &v, 8);
      }
      break;
    default: break;
  }
}

class InternReader {
 public:
  explicit InternReader(BIO& in) : in_(in) {}

  void readMap(cNameSpace& target, int depth) {
    if (depth > kMaxInternDepth) readError();
    const int64_t start = consumed_;
    uint64_t size = 0;
    bytes(&size, 8);
    const bool swapped = swappedTag(int32(false), kInternMapTag, "Read Error");
    if (swapped) size = __builtin_bswap64(size);
    const int64_t outerEnd = recordEnd_;
    if (size <= static_cast<uint64_t>(kUnbounded - start)) {
      recordEnd_ = std::min(recordEnd_, start + static_cast<int64_t>(size));
    }
    const int32_t count = int32(swapped);
    if (count < 0 || count > available() / kMinEntryBytes) readError();

    cNameSpace fresh;
    for (int32_t i = 0; i < count; ++i) {
      std::string name = string(swapped);
      fresh.insert(name, int32(swapped), pnt());
    }
    for (auto& [name, entry] : fresh) entry.value = payload(entry.type, swapped, depth);
    target = std::move(fresh);
    recordEnd_ = outerEnd;
  }

  void readArray(cArray& target) {
    const bool swapped = swappedTag(int32(false), kInternArrayTag, "Read Error");
    const int32_t nx = int32(swapped);
    const int32_t ny = int32(swapped);
    const int32_t nz = int32(swapped);
    const int32_t type = int32(swapped);
    const int64_t size = cArray::checkedByteSize(type, nx, ny, nz);
    if (size < 0 || size > available()) readError();
    if (in_.remaining() < 0) {
      // A record of a pipe or socket only claims its size: memory follows
      // the bytes that really arrive, so a short record claiming gigabytes
      // fails on its missing bytes, not on (or after) a huge allocation.
      const std::vector<char> arrived = arrivingBytes(size);
      cArray fresh(type, nx, ny, nz);
      if (size > 0) std::memcpy(fresh.data(), arrived.data(), static_cast<std::size_t>(size));
      if (swapped) reverseElements(fresh.as<char>(), size, elementSize(type));
      target = std::move(fresh);
      return;
    }
    cArray fresh(type, nx, ny, nz);
    bytes(fresh.data(), size);
    if (swapped) reverseElements(fresh.as<char>(), size, elementSize(type));
    target = std::move(fresh);
  }

  void readList(cNameSpaceArray& target, int depth) {
    const bool swapped = swappedTag(int32(false), kInternListTag, "read error");
    const int32_t count = int32(swapped);
    if (count < 0 || count > available() / kMinRecordBytes) readError();
    cNameSpaceArray fresh;
    for (int32_t i = 0; i < count; ++i) {
      pnt element(varitype(cNameSpace{}));
      readMap(element.rNs(), depth + 1);
      fresh.push_back(std::move(element));
    }
    target = std::move(fresh);
  }

  std::string string(bool swapped) {
    const int32_t length = int32(swapped);
    if (length < 1 || length > kMaxInternStringLength) readError();
    char text[kMaxInternStringLength];
    bytes(text, length);
    return std::string(text, ::strnlen(text, static_cast<std::size_t>(length)));
  }

 private:
  pnt payload(int32_t type, bool swapped, int depth) {
    switch (type) {
      case tChar: return pnt(varitype(scalar<int8_t>(false)));
      case tUchar: return pnt(varitype(scalar<uint8_t>(false)));
      case tShort: return pnt(varitype(scalar<int16_t>(swapped)));
      case tUshort: return pnt(varitype(scalar<uint16_t>(swapped)));
      case tInt: return pnt(varitype(scalar<int32_t>(swapped)));
      case tUint: return pnt(varitype(scalar<uint32_t>(swapped)));
      case tHalf: {
        Imath::half h;
        h.setBits(scalar<uint16_t>(swapped));
        return pnt(varitype(h));
      }
      case tFloat: return pnt(varitype(scalar<float>(swapped)));
      case tDouble: return pnt(varitype(scalar<double>(swapped)));
      case tString: return pnt(varitype(string(swapped)));
      case tNameSpace: {
        pnt map(varitype(cNameSpace{}));
        readMap(map.rNs(), depth + 1);
        return map;
      }
      case tArray: {
        pnt array(varitype(cArray{}));
        readArray(array.rCa());
        return array;
      }
      case tNameSpaceArray: {
        pnt list(varitype(cNameSpaceArray{}));
        readList(list.rNsa(), depth);
        return list;
      }
      default: diag() << "error\n" << std::flush; return pnt();
    }
  }

  // Whether a record with this tag is byte-reversed; neither the tag nor its
  // reversal raises `message`.
  static bool swappedTag(int32_t tag, int32_t expected, const char* message) {
    if (tag == expected) return false;
    if (static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(tag))) == expected) return true;
    raiseError("%s", message);
  }

  template <class T>
  T scalar(bool swapped) {
    char raw[sizeof(T)] = {};
    bytes(raw, sizeof(T));
    if (swapped) std::reverse(raw, raw + sizeof(T));
    T v;
    std::memcpy(&v, raw, sizeof(T));
    return v;
  }

  int32_t int32(bool swapped) { return scalar<int32_t>(swapped); }

  // n bytes read in pieces that double, so the buffer is never more than
  // twice what has arrived.
  std::vector<char> arrivingBytes(int64_t n) {
    std::vector<char> data;
    while (static_cast<int64_t>(data.size()) < n) {
      const auto have = static_cast<int64_t>(data.size());
      const int64_t piece = std::min(n - have, std::max(kFirstArrivalBytes, have));
      data.resize(static_cast<std::size_t>(have + piece));
      bytes(data.data() + have, piece);
    }
    return data;
  }

  // Bytes the current record may still take: what the stream holds, or on
  // a stream of unknown length what the record's size field leaves.
  int64_t available() const {
    const int64_t left = in_.remaining();
    return left >= 0 ? left : std::max<int64_t>(0, recordEnd_ - consumed_);
  }

  void bytes(void* target, int64_t n) {
    const int64_t left = in_.remaining();
    if (left >= 0 && n > left) raiseError("end of file");
    auto* p = static_cast<char*>(target);
    for (int64_t done = 0; done < n;) {
      const int piece = static_cast<int>(std::min<int64_t>(n - done, 1 << 30));
      in_.read(p + done, piece);
      done += piece;
    }
    consumed_ += n;
  }

  BIO& in_;
  int64_t consumed_ = 0;
  int64_t recordEnd_ = kUnbounded;
};

}  // namespace

void cNameSpace::read(BIO& in) { InternReader(in).readMap(*this, 0); }
void cNameSpaceArray::read(BIO& in) { InternReader(in).readList(*this, 0); }
void cArray::read(BIO& in) { InternReader(in).readArray(*this); }

void pnt::read(BIO& in) {
  pnt fresh(varitype(cNameSpace{}));
  fresh.rNs().read(in);
  *this = std::move(fresh);
}

std::string readString(BIO& in, bool swapped) { return InternReader(in).string(swapped); }

pnt loadIntern(const std::string& path) {
  BIOfs in(path, false);
  pnt tree;
  tree.read(in);
  return tree;
}

}  // namespace quorel
