#pragma once
// Where a reader stands in a saved frame stream (intern records: the
// header, the frames, the end), so that whatever goes wrong while a record
// is read or used is told with the file and the record:
//
//   "scan.ns: header: <message>"       the record with "eventType" 0x1001
//   "scan.ns: frame 12: <message>"     0x1005, counted from 0 in file order
//   "scan.ns: end record: <message>"   0x1004
//   "scan.ns: record 3: <message>"     a record not yet read, or of no
//                                      stream kind (counted from 0)
//
// Before any header, a file that holds a model is told as such instead:
// "sphere.3ds is a model (.3ds), not a frame stream".

#include <cstdint>
#include <string>

#include "quorel/bio.h"
#include "quorel/tree.h"

namespace quorel {

class StreamPlace {
 public:
  // `name` labels the messages: the file's path as the user gave it.
  explicit StreamPlace(std::string name = {});

  // Reads the next record from `in` and makes it the place; while it is
  // read the place is "record N". Raises the reader's message (unchanged).
  pnt read(BIO& in);

  // "<name>: <place>: <message>", or the model text above.
  std::string problem(const char* message) const;
  // "<name>: <message>" about the file as a whole, or the model text.
  std::string fileProblem(const char* message) const;

  const std::string& name() const { return name_; }
  bool headerSeen() const { return headerSeen_; }
  bool endSeen() const { return endSeen_; }   // an end record was read
  int32_t frames() const { return frames_; }  // frame records read

 private:
  // The model text when no header was read and the file holds a model.
  std::string notAStream() const;

  std::string name_;
  std::string place_ = "record 0";
  int32_t records_ = 0;
  int32_t frames_ = 0;
  bool headerSeen_ = false;
  bool endSeen_ = false;
};

}  // namespace quorel
