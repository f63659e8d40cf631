/*
 * Keeps an indexed list of pnt values. at raises on an index past the end. Assignment, copyFrom
 * and fill each build a new vector and swap it in, so the old items stay until the replacement is
 * complete.
 */
#include "deep_copy.h"
#include "quorel/error.h"
#include "quorel/tree.h"

namespace quorel {

cNameSpaceArray& cNameSpaceArray::operator=(const cNameSpaceArray& other) {
  if (this != &other) {
    std::vector<pnt> copy(other.items_);
    items_.swap(copy);
  }
  return *this;
}

pnt& cNameSpaceArray::at(std::size_t i) {
  if (i >= items_.size()) raiseError("[%zu] not found", i);
  return items_[i];
}

void cNameSpaceArray::copyFrom(const cNameSpaceArray& source) {
  if (this == &source) return;
  cNameSpaceArray copy = deepCopyList(source);
  items_.swap(copy.items_);
}

void cNameSpaceArray::fill(const cNameSpace& map, std::size_t n) {
  const cNameSpace shared(map);  // keeps the source alive if it lives inside this list
  std::vector<pnt> copies;
  copies.reserve(n);
  // Each of the n items is its own deep copy, so changing one leaves the others alone; n of 0
  // empties the list.
  for (std::size_t i = 0; i < n; ++i) copies.push_back(pnt(varitype(deepCopyMap(shared))));
  items_.swap(copies);
}

}  // namespace quorel
