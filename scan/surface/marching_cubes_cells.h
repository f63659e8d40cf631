#pragma once
// The cut cubes of a run of slices, found in one pass over the samples and
// in parallel over slice pairs; the marching-cubes step welds what this
// lists (marching_cubes.h).
//
// A cut edge is named by a key into the step's table of vertex slots:
// key = kind * samplesPerSlice + row * dataX + column of the edge's lower
// end, with the kinds of EdgeKind. Slices alternate between the two slot
// sets of a kind by the parity of their number, so a slice's slots live as
// long as the two pairs that share it.

#include <cstdint>
#include <vector>

namespace quorel {

enum EdgeKind : uint32_t {
  kXEdgeEven,  // along x, in a slice of even number
  kXEdgeOdd,
  kYEdgeEven,
  kYEdgeOdd,
  kCornerEven,  // a vertex exactly on a sample point
  kCornerOdd,
  kZEdge,  // between the two slices of the pair being welded
  kEdgeKinds
};

struct SliceRun {
  const uint16_t* samples = nullptr;  // count slices of dataX x dataY, row-major, back to back; not owned
  int32_t count = 0;                  // at least 2
  int32_t dataX = 0;
  int32_t dataY = 0;
  int32_t iso = 0;          // samples at or below it are inside
  int64_t firstNumber = 0;  // the number of the run's first slice (its parity picks the slot sets)
};

// For every pair k (slices k and k + 1) of the run, pairs[k] receives the
// keys of its triangles' vertices, three per triangle, in the order the
// step welds them: rows from the last down, cubes from the last column
// down, each cube's table triangles from the last, every triangle's
// vertices in table order. The lists are the same for any thread count
// (threads < 1 means one).
void listCutCubes(const SliceRun& run, int threads, std::vector<std::vector<uint32_t>>& pairs);

}  // namespace quorel
