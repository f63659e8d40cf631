/*
 * Runs the tile search over an edge map, tile by tile, and keeps each tile's segments and
 * edge-pixel count for the next run. With grown set, a tile whose count is unchanged reuses its
 * stored segments; every tile, reused or searched anew, has its crossings merged into the
 * clusters.
 */
#include "detect/tile_search.h"

#include <algorithm>

namespace quorel {

void TileSearch::run(const EdgePixels& edges, const SegmentGaps& gaps, bool grown, std::vector<CornerCluster>& clusters) {
  clusters.clear();
  kept_ = 0;
  const int columns = (edges.width() + kTileStep - 1) / kTileStep, rows = (edges.height() + kTileStep - 1) / kTileStep;
  const auto tiles = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  // A different tile count discards every stored result; grown is turned off and every count set
  // to -1.
  if (segments_.size() != tiles) {
    grown = false;
    segments_.resize(tiles);
    counts_.assign(tiles, -1);
  }
  std::size_t tile = 0;
  for (int y0 = 0; y0 < edges.height(); y0 += kTileStep)
    for (int x0 = 0; x0 < edges.width(); x0 += kTileStep, ++tile) {
      const int count = edges.countTile(x0, y0, x0 + kTileSize, y0 + kTileSize);
      // A count of -1 never matches a real count, so such a tile is always searched again.
      if (grown && count == counts_[tile]) {
        ++kept_;
      } else {
        // Any exception leaves this tile's count unknown, so no later run keeps it.
        counts_[tile] = -1;
        findTileSegments(edges, x0, y0, work_, segments_[tile], gaps);
        counts_[tile] = count;
      }
      crossTileSegments(segments_[tile], clusters);
    }
}

}  // namespace quorel
