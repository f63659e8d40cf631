#pragma once
// From edge pixels to checkerboard corners: straight segments in overlapping
// tiles of the edge map, crossings of segments merged into clusters, the
// X-corner test on the grey image, and a frame-wide labelling of each
// corner's two edge directions. Pixel coordinates: x = column, y = row.

#include <vector>

#include "detect/canny.h"
#include "detect/image.h"
#include "detect/line_fit.h"
#include "detect/projection_lines.h"

namespace quorel {

// Tiles are 48 x 48 pixels, one every 24 pixels in both directions.
inline constexpr int kTileSize = 48;
inline constexpr int kTileStep = 24;

// One candidate corner: the merged crossings of segment pairs.
struct CornerCluster {
  int count = 0;
  float sumX = 0, sumY = 0;
  Imath::V2f dir1{0, 0}, dir2{0, 0};  // the two edge directions, sign-aligned sums
  Imath::V2f position() const { return {sumX / static_cast<float>(count), sumY / static_cast<float>(count)}; }
};

// Read-only grey image; samples outside the image are 0.
struct GrayView {
  const float* data = nullptr;
  int width = 0, height = 0;
  // Mean of the 2 x 2 pixels at rows trunc(row) .. +1, columns trunc(col) ..
  // +1; 0 unless 0 <= row <= height - 2 and 0 <= col <= width - 2 (NaN: 0).
  float blockMean(float row, float col) const;
};

// The edge pixels (value above 100) of an edge map, row by row, so that the
// overlapping tiles need not scan the map again and again.
class EdgePixels {
 public:
  void collect(const cImage<float>& edges);
  // The same from the Canny work that made the edge map.
  void collect(const CannyWork<float>& work);
  // Sets these pixels of image to value; with scale 2 each pixel is the
  // 2 x 2 block it covers in an image of twice the size. image has the size
  // they were collected from times scale (asserted, up to an odd last row or
  // column).
  void paint(cImage<float>& image, float value, int scale = 1) const;
  // Appends the edge pixels of rows [y0, y1) and columns [x0, x1) as
  // points, rows outer, columns inner.
  void appendTile(int x0, int y0, int x1, int y1, std::vector<Imath::V2f>& points) const;
  // How many edge pixels rows [y0, y1) and columns [x0, x1) hold.
  int countTile(int x0, int y0, int x1, int y1) const;
  int width() const { return width_; }
  int height() const { return static_cast<int>(rowStart_.size()) - 1; }
  int count() const { return static_cast<int>(columns_.size()); }
  bool operator==(const EdgePixels&) const = default;

 private:
  // Index in columns_ of row y's first edge pixel at column x or beyond.
  int firstFrom(int y, int x) const;
  // blockStart_ := the index of the rows and columns collected.
  void indexBlocks();

  static constexpr int kBlock = kTileStep;  // columns per entry of blockStart_
  int width_ = 0;
  int blocks_ = 0;             // ceil(width / kBlock)
  std::vector<int> rowStart_;  // row y's columns are columns_[rowStart_[y] .. rowStart_[y + 1])
  std::vector<int> columns_;
  // Row y, block b: index of the row's first edge pixel at column b * kBlock
  // or beyond, at y * (blocks_ + 1) + b; a tile finds its columns here
  // instead of searching every row.
  std::vector<int> blockStart_;
};

// The largest step along a line, in pixels, that a segment bridges: in the
// line search by projection and in the final trim of each segment.
struct SegmentGaps {
  float projection = 5.6f, trim = 4.6f;
};
// A soft image breaks the board's edges for a few pixels where they cross at
// an X-corner; bridging these steps keeps a segment through its corner.
inline constexpr SegmentGaps kSoftImageGaps{8, 8};

// The projection search of a tile: directions x offset bins.
inline constexpr int kTileAngles = 10, kTileBins = 20;

// Work space of the tile search, kept from tile to tile so that a tile
// allocates little.
struct TileWork {
  ProjectionHistogram histogram{kTileAngles, kTileBins};
  std::vector<Imath::V2f> points;
  std::vector<LineFit> lines;
};

// The straight segments of one tile (rows y0 .. y0+47, columns x0 .. x0+47,
// clipped): edge pixels, lines by projection (10 x 20), each trimmed to its
// pixels within 1 px and to runs of more than 30 points. A tile more than a
// quarter of whose pixels are edge pixels (texture or noise) has none. Throws
// NumericFailure "error index" like the line finder.
void findTileSegments(const EdgePixels& edges, int x0, int y0, TileWork& work, std::vector<LineFit>& segments,
                      const SegmentGaps& gaps = {});

// Every pair of the tile's segments crossing at more than 45 degrees adds
// its crossing to the clusters: merged into each cluster within 6 px whose
// directions match within 22.5 degrees (either pairing), or appended as a
// new cluster. Crossings that are not finite are dropped.
void crossTileSegments(const std::vector<LineFit>& segments, std::vector<CornerCluster>& clusters);

// Four 2 x 2 samples at distance 3 from (x, y), at angle + 45, + 135, + 225,
// + 315 degrees: opposite samples alike (< 80 apart), neighbours different
// (> 110 apart).
bool isXCorner(float x, float y, float angle, const GrayView& gray);

// Whether the cluster's mean point passes the X-corner test along either of
// its directions, or along the bisectors of the two (which a corner seen at a
// slant needs).
bool isXCornerOfCluster(const CornerCluster& c, const GrayView& gray);

// The clusters whose mean point passes the X-corner test along either of
// their directions, or along the bisectors of the two (which a corner seen
// at a slant needs), in order, and their positions.
void acceptCorners(std::vector<CornerCluster>& clusters, std::vector<Imath::V2f>& cornerPoints, const GrayView& gray);

// Swaps dir1 and dir2 where needed so that in every cluster dir1 has the
// smaller signed angle from the frame's dominant direction: all dir1 then
// belong to one family of board lines.
void orderDirections(std::vector<CornerCluster>& clusters);

}  // namespace quorel
