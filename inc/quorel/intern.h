#pragma once
// The intern format: the one binary form of a tree (.ns files, frame
// streams, result saves, the built-in configuration). A file holds one or
// more namespace records back to back; there is no header.
//
// All numbers are in the writer's byte order (little-endian here). A reader
// meeting the byte-reversed tag of a record reads that record (and only it:
// nested records decide for themselves) with every number reversed.
//
//   namespace record: uint64 size (whole record, these 8 bytes included),
//                     int32 tag 11, int32 count N,
//                     N x {int32 L, L bytes name + zero, int32 declared type},
//                     N payloads, both in map order (ascending names)
//   payload by declared type: 1,2: 1 byte; 3,4,7: 2; 5,6,8: 4; 9: 8;
//                     10: int32 L + L bytes text + zero; 11: namespace record;
//                     12: array record; 13: list record; 0 and >13: nothing
//   array record:     int32 tag 12, int32 nx, ny, nz, int32 element type
//                     (0..9), nx*ny*nz*elementSize bytes, x fastest
//   list record:      int32 tag 13, int32 count, count namespace records
//
// Lengths L of names and strings are 1..kMaxInternStringLength (zero
// included); a text counts up to its first zero byte.
//
// Reading treats every stream as untrusted. It raises, leaving the target
// unchanged:
//   "Read Error"   a bad namespace or array tag; a string length outside
//                  1..4095; an element type outside 0..9, a negative
//                  dimension, or array data larger than what the stream
//                  still holds; a negative count or one the stream cannot
//                  hold; nesting deeper than kMaxInternDepth
//   "read error"   a bad list tag (and "read error: <path>: ..." for a
//                  failed or short file read, bio.h)
//   "end of file"  a record that ends before its last field
//   "[name] already found"  a repeated name in one record
// Entries declared 0 or above 13 carry no payload; they print "error" on
// diag() and come back without value. Bounds come from the stream's
// remaining() or, on a stream of unknown length, from the record's size
// field; there array data is taken in growing pieces, so memory follows the
// bytes that arrive, not the size a record claims.
//
// Writing checks the whole tree before the first byte goes out, so a save
// never stops half-way: "MustBe pnt " (empty root handle or no payload),
// "varitype::getv() type error!" (an entry whose value type differs from its
// declared type 1..13, a list element that is not a map), "Write Error: name
// or string too long" (4095 bytes or more), "Write Error: bad array", "Write
// Error: tree too deep".

#include <cstdint>
#include <string>

#include "quorel/bio.h"
#include "quorel/tree.h"

namespace quorel {

inline constexpr int32_t kMaxInternStringLength = 4095;  // zero byte included
inline constexpr int kMaxInternDepth = 1000;             // nested maps

inline constexpr int32_t kInternMapTag = tNameSpace;
inline constexpr int32_t kInternArrayTag = tArray;
inline constexpr int32_t kInternListTag = tNameSpaceArray;

// One length-prefixed string; its length reversed when swapped.
std::string readString(BIO& in, bool swapped);

// The one tree saved in the file at path (its first record).
pnt loadIntern(const std::string& path);
// Saves tree as one record, safely (temporary file and rename): a failed
// save raises and leaves any previous file as it was.
void saveIntern(const std::string& path, const pnt& tree);

}  // namespace quorel
