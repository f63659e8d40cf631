#pragma once
// Every intern record of a file, in order (a saved tree or a frame stream).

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

}  // namespace quorel
