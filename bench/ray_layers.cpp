/*
 * Bins each triangle, by the latitude and longitude of its corners seen from the centre, into 180
 * x 360 one-degree cells (one extra bin each way; near a pole, every longitude). Then, for each
 * target, it tests only the triangles in the cell of that ray's direction with Moller-Trumbore. It
 * counts the hits, ORs their source bits and keeps the source of the farthest one. The bins are
 * rebuilt on every call.
 */
#include "ray_layers.h"

#include <algorithm>
#include <cmath>

#include "quorel/numbers.h"

namespace quorel {

namespace {

using V3 = Imath::V3d;

// Bins of one degree of latitude and longitude; near a pole a triangle
// takes every longitude.
constexpr int kLatitudeBins = 180, kLongitudeBins = 360;
// Near a pole a degree of longitude is short and a triangle's longitude span is unreliable, so
// past 80 degrees it takes the whole ring.
constexpr double kPolarDegrees = 80;

double latitudeOf(const V3& d) { return std::asin(std::clamp(d.normalized().z, -1.0, 1.0)) * 180 / kPi; }
double longitudeOf(const V3& d) { return std::atan2(d.y, d.x) * 180 / kPi; }
int latitudeBin(double latitude) {
  return std::clamp(static_cast<int>(std::floor(latitude + 90)), 0, kLatitudeBins - 1);
}
int longitudeBin(double longitude) {
  // The second modulo folds negatives: -180.5 gives floor(-0.5) = -1, then (-1 % 360 + 360) % 360
  // = 359.
  return ((static_cast<int>(std::floor(longitude + 180)) % kLongitudeBins) + kLongitudeBins) % kLongitudeBins;
}

// Moller-Trumbore: does the ray from `origin` along `d` pass through the
// triangle, and where (origin + d * along)?
bool crosses(const V3& origin, const V3& d, const std::array<V3, 3>& t, double& along) {
  const V3 e1 = t[1] - t[0], e2 = t[2] - t[0];
  const V3 p = d.cross(e2);
  const double det = e1.dot(p);
  // A near-zero determinant means the ray runs parallel to the triangle's plane; it counts as no
  // crossing.
  if (std::fabs(det) < 1e-15) return false;
  const V3 s = origin - t[0];
  const double u = s.dot(p) / det;
  if (u < 0 || u > 1) return false;
  const V3 q = s.cross(e1);
  const double v = d.dot(q) / det;
  if (v < 0 || u + v > 1) return false;
  along = e2.dot(q) / det;
  // `along` is in lengths of `d`, so only hits ahead of the origin count (the target itself sits
  // at 1).
  return along > 0;
}

}  // namespace

std::vector<RayLayers> layersAlongRays(const std::vector<SourcedTriangle>& triangles, const V3& centre,
                                       const std::vector<V3>& targets) {
  std::vector<std::vector<int32_t>> bins(static_cast<std::size_t>(kLatitudeBins) * kLongitudeBins);
  const auto binAt = [&](int lat, int lon) -> std::vector<int32_t>& {
    return bins[static_cast<std::size_t>(lat) * kLongitudeBins + static_cast<std::size_t>(lon)];
  };
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    const std::array<V3, 3>& t = triangles[i].at;
    double latLow = 90, latHigh = -90, lonLow = 0, lonHigh = 0;
    const double lon0 = longitudeOf(t[0] - centre);
    for (const V3& p : t) {
      const double lat = latitudeOf(p - centre);
      latLow = std::min(latLow, lat), latHigh = std::max(latHigh, lat);
      double lon = longitudeOf(p - centre) - lon0;
      // Wraps longitudes relative to the first corner into -180..180, so corners at 179 and -179
      // span 2 degrees, not 358.
      lon -= 360 * std::round(lon / 360);
      lonLow = std::min(lonLow, lon), lonHigh = std::max(lonHigh, lon);
    }
    const bool polar = latHigh > kPolarDegrees || latLow < -kPolarDegrees;
    // The one-bin margin can give -1 or 360; the loop below wraps these.
    const int lonFirst = polar ? 0 : static_cast<int>(std::floor(lon0 + lonLow + 180)) - 1;
    const int lonLast = polar ? kLongitudeBins - 1 : static_cast<int>(std::floor(lon0 + lonHigh + 180)) + 1;
    for (int lat = latitudeBin(latLow - 1); lat <= latitudeBin(latHigh + 1); ++lat)
      for (int lon = lonFirst; lon <= lonLast; ++lon)
        binAt(lat, ((lon % kLongitudeBins) + kLongitudeBins) % kLongitudeBins).push_back(static_cast<int32_t>(i));
  }
  std::vector<RayLayers> layers;
  layers.reserve(targets.size());
  for (const V3& target : targets) {
    const V3 d = target - centre;
    RayLayers found;
    double farthest = 0;
    // Only the ray's own cell is searched; the margin added while binning covers rays near a
    // cell's edge.
    for (const int32_t i : binAt(latitudeBin(latitudeOf(d)), longitudeBin(longitudeOf(d)))) {
      const SourcedTriangle& t = triangles[static_cast<std::size_t>(i)];
      double along = 0;
      if (!crosses(centre, d, t.at, along)) continue;
      ++found.crossings;
      if (along > farthest) farthest = along, found.outermost = t.source;
      found.sources = static_cast<uint8_t>(found.sources | (1u << t.source));
    }
    layers.push_back(found);
  }
  return layers;
}

}  // namespace quorel
