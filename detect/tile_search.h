#pragma once
// The line search of a whole edge map: the segments of every overlapping
// tile (findTileSegments), their crossings merged into corner clusters
// (crossTileSegments), tile by tile, rows of tiles outer. Each tile's
// segments are kept, so that a retry whose edge map only grew (the same
// gradients searched again with lower thresholds) searches again only the
// tiles whose pixels changed: a tile that holds as many pixels as before
// holds the same ones, and finds the same segments.

#include <vector>

#include "detect/corners.h"

namespace quorel {

class TileSearch {
 public:
  // clusters := the corner clusters of edges (cleared first). With `grown`,
  // the caller vouches that edges holds every pixel of the previous run's
  // map, of the same size, searched with the same gaps; the result is then
  // the same as without it. Throws NumericFailure as findTileSegments does.
  void run(const EdgePixels& edges, const SegmentGaps& gaps, bool grown, std::vector<CornerCluster>& clusters);
  // Tiles of the last run whose segments were kept from the one before.
  int keptTiles() const { return kept_; }

 private:
  TileWork work_;
  std::vector<std::vector<LineFit>> segments_;  // per tile, of the last run
  std::vector<int> counts_;                     // edge pixels per tile, of the last run
  int kept_ = 0;
};

}  // namespace quorel
