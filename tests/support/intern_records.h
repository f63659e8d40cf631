#pragma once
// Intern records of a file, in order (a saved tree or a frame stream): read
// them all, or write them one after the other.

#include <string>
#include <vector>

#include "quorel/bio.h"
#include "quorel/tree.h"

namespace quorel {

inline std::vector<pnt> readInternRecords(const std::string& path) {
  BIOfs in(path, false);
  std::vector<pnt> records;
  while (in.remaining() > 0) {
    pnt record;
    record.read(in);
    records.push_back(record);
  }
  return records;
}

// Writes `records` one after the other: a saved frame stream when they are
// a header, frames and an end message.
inline void writeStream(const std::string& path, const std::vector<pnt>& records) {
  BIOfs out(path, true);
  for (const pnt& record : records) record.write(out);
  out.close();
}

}  // namespace quorel
