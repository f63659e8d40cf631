#pragma once
// The numbered corner grid from the corners alone, for frames whose grid
// lines are not straight: a wide lens with a strong barrel bends the page's
// rows and columns so that straight lines through its corners miss them,
// while every corner still lies next to its neighbours along its own two
// edge directions.
//
// Each corner is linked to the nearest corner along each of its four edge
// directions (both ways along dir1 and dir2), a link that is not returned,
// or that reaches much further than the link opposite it or the corner's
// links along its other direction (corners skipped), is dropped, as is one
// that ends more than half way to the next grid line (a diagonal corner) or
// beside which the squares' colours swap (a corner skipped, the image
// `gray` sampled beside it), and the
// linked corners are numbered by walking the links. A
// walk that covers exactly the board's rows x columns positions without
// contradiction becomes the grid, numbered as a grid of lines is (numberGrid).

#include <cstddef>
#include <vector>

#include "detect/corners.h"
#include "detect/grid.h"

namespace quorel {

// Linking compares every corner with every other: more corners than this
// are a pattern of the scene, not the page's 84, and are not linked.
inline constexpr std::size_t kLatticeMaxCorners = 1000;

// grid := the corners of the largest walk, at their own positions, missing
// elsewhere; true when that walk holds at least minCorners corners, spans
// the rows x columns of grid's board and never gives one corner two positions or one position
// two corners. Otherwise (also for more than kLatticeMaxCorners clusters)
// false, and grid is unchanged.
bool latticeGrid(const std::vector<CornerCluster>& clusters, const GrayView& gray, int minCorners, CornerGrid& grid);

}  // namespace quorel
