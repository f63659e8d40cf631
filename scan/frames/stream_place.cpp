/*
 * Tracks the kind and count of each record as it is read, so a problem names the file and the
 * record. Before any header, a file whose name has a model format is reported as a model instead.
 */
#include "scan/frames/stream_place.h"

#include <utility>

#include "mesh/io/model_format.h"
#include "quorel/chain.h"

namespace quorel {

StreamPlace::StreamPlace(std::string name) : name_(std::move(name)) {}

pnt StreamPlace::read(BIO& in) {
  // The place is set before reading, so a record that fails to parse is told as "record N", with N
  // counted from 0.
  place_ = "record " + std::to_string(records_);
  pnt record;
  record.read(in);
  ++records_;
  // A record without "eventType" reads as 0 and keeps its "record N" place; frames are numbered
  // from 0 in file order.
  switch (record.valueOr<int32_t>("eventType", 0)) {
    case InitMessage:
      place_ = "header";
      headerSeen_ = true;
      break;
    case DataMessage: place_ = "frame " + std::to_string(frames_++); break;
    case EndMessage:
      place_ = "end record";
      endSeen_ = true;
      break;
    default: break;
  }
  return record;
}

std::string StreamPlace::notAStream() const {
  // Once a header is seen the file is a stream, whatever its name.
  if (headerSeen_) return {};
  const char* format = modelFormatOf(name_);
  return format != nullptr ? name_ + " is a model (" + format + "), not a frame stream" : std::string();
}

std::string StreamPlace::problem(const char* message) const {
  const std::string model = notAStream();
  return model.empty() ? name_ + ": " + place_ + ": " + message : model;
}

std::string StreamPlace::fileProblem(const char* message) const {
  const std::string model = notAStream();
  return model.empty() ? name_ + ": " + message : model;
}

}  // namespace quorel
