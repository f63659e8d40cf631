// Where carving's surface of a synthetic object lies off the true one:
// the camera-look scan of bench_surface_methods (120 frames, camera 45
// degrees above the page) is made with edges alone, then bounded by the
// hull as the mesh pass does, and every triangle corner is measured against
// the true object, in voxels (cube size / 256), signed (outside positive).
// Corners are filed by region (the sphere's bands of latitude; the box's
// top and its sides by height; the vase's and bowl's heights, unsigned)
// and by where their triangle came from: the kept edge surface, the hull's
// own surface, or the smooth fill. For the sphere it also measures the seam
// between those (holes and second layers along rays from the true centre,
// optionally drawn as a map) and prints the sphere fitted to the whole kept
// edge surface against the true one, which shows a bias the edge surface
// would hand on to any fit. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/surface_regions
//     [sphere|box|vase|bowl] [FRAMES | build/sample/scan.ns] [MAP.png]
// (the sample scan of scripts/run, a sphere, is read with the window's
// settings).

#include <Imath/ImathVec.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "quorel/numbers.h"
#include "quorel/png_writer.h"
#include "ray_layers.h"
#include "scan/carve/carved_hull.h"
#include "scan/surface/hull_surface.h"
#include "scan/carve/hull_voxels.h"
#include "scan/pipeline/image_storage.h"
#include "scan/surface/surface_parts.h"
#include "scan/carve/voxel_grid.h"
#include "tools/store_session/store_session.h"
#include "tools/surface_fit/surface_fit.h"
#include "tools/synth/object_truth.h"
#include "tools/synth/printed_page.h"
#include "tools/synth/scan_files.h"

namespace quorel {

namespace {

using V3 = Imath::V3d;

// The Mesher's threshold for a scan of about 120 frames, as the bench's.
constexpr float kMeshThreshold = 100.0f;
constexpr std::array<const char*, 3> kSources = {"edges", "hull", "smooth"};

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

pnt shapeOnly(const pnt& mesh) {
  pnt copy = pnt::make(tNameSpace);
  copy.addArray("vert", mesh.child("vert").rCa());
  copy.addArray("verti", mesh.child("verti").rCa());
  return copy;
}

// A point's region on the true object and its signed distance from it
// (board cells, outside positive).
struct Region {
  std::string name;
  double off = 0;
};

// The sphere: bands of latitude (the top cap and the lower fifth lie beyond
// what a camera 45 degrees up sees edge-on); finer bands when `fine`.
V3 sphereCentre(const synth::ObjectShape& shape) { return V3(synth::kPageCentreX, synth::kPageCentreY, shape.radius); }

Region sphereRegion(const synth::ObjectShape& shape, const V3& at, bool fine) {
  const V3 centre = sphereCentre(shape);
  const double latitude = std::asin(std::clamp((at - centre).normalized().z, -1.0, 1.0)) * 180 / kPi;
  const int degrees = fine ? 15 : 45;
  const int band = std::clamp(static_cast<int>(std::floor(latitude / degrees)), -90 / degrees, 90 / degrees - 1);
  char name[32];
  std::snprintf(name, sizeof name, "%4d..%-4d", band * degrees, (band + 1) * degrees);
  return {name, (at - centre).length() - shape.radius};
}

// The box: the face nearest (the top, or a side across x or y) and, on
// the sides, the height in quarters; finer (eighths) when `fine`.
Region boxRegion(const synth::ObjectShape& shape, const V3& at, bool fine) {
  const V3 half = shape.boxSize / 2.0;
  const V3 p = at - V3(synth::kPageCentreX, synth::kPageCentreY, half.z);
  const V3 q(std::fabs(p.x) - half.x, std::fabs(p.y) - half.y, std::fabs(p.z) - half.z);
  const V3 outside(std::max(q.x, 0.0), std::max(q.y, 0.0), std::max(q.z, 0.0));
  const double off = outside.length() + std::min(std::max({q.x, q.y, q.z}), 0.0);
  const int face = q.z >= q.x && q.z >= q.y ? 2 : q.y >= q.x ? 1 : 0;
  if (face == 2) return {p.z > 0 ? "top" : "base", off};
  const int bands = fine ? 8 : 4;
  const int band = std::clamp(static_cast<int>((p.z / shape.boxSize.z + 0.5) * bands), 0, bands - 1);
  char name[32];
  std::snprintf(name, sizeof name, "%s%c side %d/%d", face == 0 ? "x" : "y", (face == 0 ? p.x : p.y) > 0 ? '+' : '-',
                band + 1, bands);
  return {name, off};
}

// Any other object: the height in tenths of the cube's height (fifths when
// not `fine`), the distance unsigned.
Region heightRegion(const synth::ObjectShape& shape, const V3& at, bool fine, double cubeHeight) {
  const int bands = fine ? 10 : 5;
  const int band = std::clamp(static_cast<int>(at.z / cubeHeight * bands), 0, bands - 1);
  char name[32];
  std::snprintf(name, sizeof name, "height %d/%d", band + 1, bands);
  return {name, synth::distanceToObject(shape, at)};
}

Region regionOf(const synth::ObjectShape& shape, const V3& at, bool fine, double cubeHeight) {
  switch (shape.kind) {
    case synth::ObjectKind::Box: return boxRegion(shape, at, fine);
    case synth::ObjectKind::Sphere: return sphereRegion(shape, at, fine);
    default: return heightRegion(shape, at, fine, cubeHeight);
  }
}

// A map of latitude (down from the top) and longitude, kMapScale pixels a
// degree, of what a ray from the centre crosses: black nothing, grey the
// edges alone, blue the hull's fill, green the smooth fill; red edges and
// a fill both, yellow edges twice, magenta fills twice.
void saveSeamMap(const std::string& path, const std::vector<SourcedTriangle>& triangles, const V3& centre) {
  constexpr int kMapScale = 2, width = 360 * kMapScale, height = 180 * kMapScale;
  std::vector<V3> targets;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double latitude = radians(90 - (y + 0.5) / kMapScale), longitude = radians((x + 0.5) / kMapScale - 180);
      targets.push_back(centre + V3(std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude),
                                    std::sin(latitude)));
    }
  const std::vector<RayLayers> layers = layersAlongRays(triangles, centre, targets);
  std::vector<uint8_t> pixels;
  for (const RayLayers& l : layers) {
    std::array<uint8_t, 3> colour = {0, 0, 0};
    if (l.crossings == 1)
      colour = l.sources == 1   ? std::array<uint8_t, 3>{150, 150, 150}
               : l.sources == 2 ? std::array<uint8_t, 3>{60, 90, 255}
                                : std::array<uint8_t, 3>{40, 200, 60};
    else if (l.crossings > 1)
      colour = l.sources == 1         ? std::array<uint8_t, 3>{255, 230, 0}
               : (l.sources & 1) != 0 ? std::array<uint8_t, 3>{255, 30, 30}
                                      : std::array<uint8_t, 3>{255, 0, 255};
    pixels.insert(pixels.end(), colour.begin(), colour.end());
  }
  savePng(path, width, height, 3, pixels);
}

// The seam between the sources: connected parts of each (a patch of one
// within another is a small part), and along rays from the true centre
// the holes (no layer) and the second layers, by band of latitude.
void printSeams(const pnt& mesh, int32_t edgeVertices, int32_t smoothFirst, const synth::ObjectShape& object,
                const V3& corner, const V3& centre, double voxel, const std::string& map) {
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  const int32_t* t = verti.as<int32_t>();
  std::vector<SourcedTriangle> triangles;
  std::array<std::vector<int32_t>, 3> bySource{};
  std::map<std::array<float, 3>, int32_t> welded;
  std::array<std::vector<std::size_t>, 3> triangleOf{};  // each source's triangles among `triangles`
  for (int64_t f = 0; f + 2 < verti.count(); f += 3) {
    const int32_t first = t[f];
    const int32_t source = first < edgeVertices ? 0 : first < smoothFirst ? 1 : 2;
    SourcedTriangle triangle{{}, source};
    for (int k = 0; k < 3; ++k) triangle.at[static_cast<std::size_t>(k)] = corner + vertexAt(vert, t[f + k]);
    triangleOf[static_cast<std::size_t>(source)].push_back(triangles.size());
    triangles.push_back(triangle);
    for (int k = 0; k < 3; ++k) {
      // Parts by position: the edge Mesher's triangles share no vertices.
      const float* p = vert.as<float>() + 3 * static_cast<std::ptrdiff_t>(t[f + k]);
      const auto [at, added] = welded.try_emplace({p[0], p[1], p[2]}, static_cast<int32_t>(welded.size()));
      bySource[static_cast<std::size_t>(source)].push_back(at->second);
    }
  }
  // Triangles face inward: one whose normal points out of the true centre
  // takes its texture from a camera on the far side.
  std::array<double, 3> facingOut{};
  for (const SourcedTriangle& tri : triangles) {
    const V3 normal = (tri.at[1] - tri.at[0]).cross(tri.at[2] - tri.at[0]);
    if (normal.dot((tri.at[0] + tri.at[1] + tri.at[2]) / 3.0 - centre) > 0)
      facingOut[static_cast<std::size_t>(tri.source)] += normal.length() / 2 / (voxel * voxel);
  }
  std::printf("facing out, square voxels: edges %.0f, hull %.0f, smooth %.0f\n", facingOut[0], facingOut[1],
              facingOut[2]);
  // A patch: a part of under kPatchArea square voxels.
  constexpr double kPatchArea = 100;
  for (std::size_t source = 0; source < kSources.size(); ++source) {
    const std::vector<int32_t>& own = bySource[source];
    const std::vector<int32_t> parts = surfaceParts(own, static_cast<int32_t>(welded.size()));
    std::vector<double> area;
    for (std::size_t f = 0; f < parts.size(); ++f) {
      const auto part = static_cast<std::size_t>(parts[f]);
      if (part >= area.size()) area.resize(part + 1, 0.0);
      const std::array<V3, 3>& c = triangles[triangleOf[source][f]].at;
      area[part] += (c[1] - c[0]).cross(c[2] - c[0]).length() / 2 / (voxel * voxel);
    }
    const auto small = std::count_if(area.begin(), area.end(), [](double a) { return a < kPatchArea; });
    double smallArea = 0;
    for (const double a : area) smallArea += a < kPatchArea ? a : 0;
    std::printf("%-7s %6zu parts, %6td under %.0f square voxels (%.0f square voxels together)\n", kSources[source],
                area.size(), small, kPatchArea, smallArea);
  }
  constexpr double kSpacing = 0.5;  // voxels between rays on the true sphere
  const std::vector<V3> targets = synth::objectSurfaceSamples(object, kSpacing * voxel);
  const std::vector<RayLayers> layers = layersAlongRays(triangles, centre, targets);
  constexpr int kBandDegrees = 15, kBands = 180 / kBandDegrees;
  // Per band: rays, holes, second layers of edges over edges, of a fill
  // over edges, of edges over a fill (what a view from outside shows is
  // named first), of fill over fill.
  std::array<std::array<int64_t, 6>, kBands> counts{};
  for (std::size_t r = 0; r < targets.size(); ++r) {
    const double latitude = std::asin(std::clamp((targets[r] - centre).normalized().z, -1.0, 1.0)) * 180 / kPi;
    auto& band =
        counts[static_cast<std::size_t>(std::clamp(static_cast<int>((latitude + 90) / kBandDegrees), 0, kBands - 1))];
    const RayLayers& l = layers[r];
    ++band[0];
    if (l.crossings == 0) ++band[1];
    if (l.crossings < 2) continue;
    if (l.sources == 1)
      ++band[2];
    else if ((l.sources & 1) != 0)
      ++band[l.outermost == 0 ? 4 : 3];
    else
      ++band[5];
  }
  const double square = kSpacing * kSpacing;  // square voxels per ray
  std::printf(
      "along rays from the centre, square voxels: band, holes, second layers (edges/edges, fill/edges, edges/fill, "
      "fill/fill)\n");
  std::array<int64_t, 6> total{};
  for (std::size_t b = 0; b < kBands; ++b) {
    for (std::size_t k = 0; k < total.size(); ++k) total[k] += counts[b][k];
    std::printf("  %4d..%-4d %7.0f %7.0f %7.0f %7.0f %7.0f %7.0f\n", static_cast<int>(b) * kBandDegrees - 90,
                static_cast<int>(b + 1) * kBandDegrees - 90, counts[b][0] * square, counts[b][1] * square,
                counts[b][2] * square, counts[b][3] * square, counts[b][4] * square, counts[b][5] * square);
  }
  std::printf("  all        %7.0f %7.0f %7.0f %7.0f %7.0f %7.0f\n", total[0] * square, total[1] * square,
              total[2] * square, total[3] * square, total[4] * square, total[5] * square);
  if (!map.empty()) saveSeamMap(map, triangles, centre);
}

// `sample`: a saved scan of the synthetic tool's default sphere, read with
// the built-in settings; else a scan of `frames` rendered here.
int run(synth::ObjectKind object, int frames, const std::string& sample, const std::string& map) {
  synth::SynthScan job;
  job.scan.frames = frames;
  job.object.kind = object;
  if (object == synth::ObjectKind::Vase) job.render.shadow = 0.5;  // as bench_surface_methods renders it
  const std::string stream =
      sample.empty() ? (std::filesystem::temp_directory_path() / "quorel-surface-regions.ns").string() : sample;
  if (sample.empty()) synth::writeFrameStream(job, synth::SampleFormat::Yuyv, stream);
  ScanSettings settings;
  settings.surface = SurfaceMethod::Edges;
  if (sample.empty()) settings.mesher.threshold = kMeshThreshold;
  std::ostream quiet(nullptr);
  StoreSession session(settings, quiet);
  ImageStorage& storage = session.storage();
  session.run(stream, ScanStage::Mesh, quiet);
  if (sample.empty()) std::filesystem::remove(stream);

  const pnt mesh = shapeOnly(storage.result().child("meshes").item(0));
  const int32_t edgeVertices = mesh.child("vert").rCa().ny;
  const std::unique_ptr<CarvedHull> hull = storage.carveHull();
  const pnt fill = hullSurface(*hull);
  const int32_t smoothFirst = edgeVertices + fill.child("vert").rCa().ny;
  const HullBound bound = boundEdges(mesh, *hull, fill);
  // The mesh pass's two pieces of the smooth fill: about 50 ms is each one's share.
  const auto start = std::chrono::steady_clock::now();
  const LooseParts parts = loosePartsOf(bound, *hull);
  const auto fitted = std::chrono::steady_clock::now();
  joinFills(mesh, fill, bound, smoothFillOf(bound, parts, *hull), *hull);
  const auto joined = std::chrono::steady_clock::now();
  const auto ms = [](auto from, auto to) { return std::chrono::duration<double, std::milli>(to - from).count(); };

  const CubePlacement& cube = storage.volumeCube();
  const V3 corner(cube.offsetX - cube.sizeX / 2, cube.offsetY - cube.sizeY / 2, 0);
  const double voxel = cube.sizeX / kVolumeSide;

  // Every corner's distance, by region and source; signed as well as
  // unsigned.
  std::vector<double> all;
  std::map<std::string, std::array<std::vector<double>, 3>> off;
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  const int32_t* t = verti.as<int32_t>();
  for (int64_t f = 0; f + 2 < verti.count(); f += 3) {
    const int32_t first = t[f];
    const std::size_t source = first < edgeVertices ? 0 : first < smoothFirst ? 1 : 2;
    for (int k = 0; k < 3; ++k) {
      const float* p = vert.as<float>() + 3 * static_cast<std::ptrdiff_t>(t[f + k]);
      const Region region = regionOf(job.object, corner + V3(p[0], p[1], p[2]), false, cube.sizeZ);
      off[region.name][source].push_back(region.off / voxel);
      all.push_back(std::fabs(region.off / voxel));
    }
  }
  std::printf("smooth fill: spheres %.0f ms, drawn and joined %.0f ms (%zu edge points, %zu loose and %zu spare hull "
              "triangles)\n",
              ms(start, fitted), ms(fitted, joined), bound.edgePoints.size(), bound.loose.size() / 3,
              bound.spare.size() / 3);
  std::printf("all: %zu corners, median %.2f p90 %.2f\n", all.size(), percentile(all, 0.5), percentile(all, 0.9));
  std::printf("%-14s %-7s %8s %7s %7s %8s\n", "region", "source", "corners", "median", "p90", "signed");
  for (const auto& [name, sources] : off)
    for (std::size_t source = 0; source < kSources.size(); ++source) {
      const std::vector<double>& signedOff = sources[source];
      if (signedOff.empty()) continue;
      std::vector<double> unsignedOff;
      for (const double d : signedOff) unsignedOff.push_back(std::fabs(d));
      std::printf("%-14s %-7s %8zu %7.2f %7.2f %8.2f\n", name.c_str(), kSources[source], signedOff.size(),
                  percentile(unsignedOff, 0.5), percentile(unsignedOff, 0.9), percentile(signedOff, 0.5));
    }
  // Seams: the added surface (hull or smooth fill) within a hull voxel of
  // the kept edge surface lies over or under it, a second layer.
  const auto cornersOf = [&](int64_t f) {
    std::array<V3, 3> c;
    for (int k = 0; k < 3; ++k) {
      const float* p = vert.as<float>() + 3 * static_cast<std::ptrdiff_t>(t[f + k]);
      c[static_cast<std::size_t>(k)] = V3(p[0], p[1], p[2]);
    }
    return c;
  };
  Grid<uint8_t> edgeNear(hull->side());
  for (int64_t f = 0; f + 2 < verti.count(); f += 3) {
    if (t[f] >= edgeVertices) continue;
    const std::array<V3, 3> c = cornersOf(f);
    for (const V3& p : {c[0], c[1], c[2], (c[0] + c[1] + c[2]) / 3.0}) {
      std::array<int32_t, 3> v{};
      if (hullVoxelOf(*hull, p, v)) edgeNear.at(v[0], v[1], v[2]) = 1;
    }
  }
  dilate(edgeNear, 1);
  std::array<double, 3> addedArea{}, overlapArea{};
  for (int64_t f = 0; f + 2 < verti.count(); f += 3) {
    const int32_t first = t[f];
    if (first < edgeVertices) continue;
    const std::size_t source = first < smoothFirst ? 1 : 2;
    const std::array<V3, 3> c = cornersOf(f);
    const double area = (c[1] - c[0]).cross(c[2] - c[0]).length() / 2;
    addedArea[source] += area;
    std::array<int32_t, 3> v{};
    if (hullVoxelOf(*hull, (c[0] + c[1] + c[2]) / 3.0, v) && edgeNear.at(v[0], v[1], v[2]) != 0)
      overlapArea[source] += area;
  }
  for (std::size_t source = 1; source < kSources.size(); ++source)
    std::printf("%s fill: %.0f %% of its area within a hull voxel of the kept edge surface\n", kSources[source],
                addedArea[source] > 0 ? 100 * overlapArea[source] / addedArea[source] : 0.0);
  // Rays from the centre cross a sphere's surface once.
  if (object == synth::ObjectKind::Sphere)
    printSeams(mesh, edgeVertices, smoothFirst, job.object, corner, sphereCentre(job.object), voxel, map);
  const SurfaceFit fit = fitMeshToObject(mesh, job.object, corner, voxel);
  std::printf("whole: median %.2f p90 %.2f covered %.1f %%\n", fit.median, fit.p90, 100 * fit.coverage);

  if (object == synth::ObjectKind::Sphere) {
    const std::optional<FittedSphere> sphere = fitSphere(bound.edgePoints, 1e9, 1e9);
    const V3 centre = sphereCentre(job.object);
    if (sphere)
      std::printf("edge surface's sphere: centre off by (%.2f %.2f %.2f) voxels, radius off by %.2f\n",
                  (sphere->centre.x + corner.x - centre.x) / voxel, (sphere->centre.y + corner.y - centre.y) / voxel,
                  (sphere->centre.z + corner.z - centre.z) / voxel, (sphere->radius - job.object.radius) / voxel);
  }
  // The two surfaces the fills come from, before any fill: the hull's (as
  // carved, not moved in) and the kept edge surface.
  std::printf("stand-off %.2f voxels; signed median by finer region:\n", bound.standOff / voxel);
  const auto byRegion = [&](const std::vector<SurfacePoint>& points) {
    std::map<std::string, std::vector<double>> regions;
    for (const SurfacePoint& p : points) {
      const Region region = regionOf(job.object, corner + p.at, true, cube.sizeZ);
      regions[region.name].push_back(region.off / voxel);
    }
    return regions;
  };
  auto hullRegions = byRegion(bound.fillPoints), edgeRegions = byRegion(bound.edgePoints);
  for (const auto& [name, unused] : hullRegions) edgeRegions[name];
  for (const auto& [name, edges] : edgeRegions) {
    const std::vector<double>& hullOff = hullRegions[name];
    std::printf("  %-14s hull %6zu %6.2f   edges %6zu %6.2f\n", name.c_str(), hullOff.size(),
                percentile(hullOff, 0.5), edges.size(), percentile(edges, 0.5));
  }
  return 0;
}

}  // namespace

}  // namespace quorel

int main(int argc, char** argv) {
  try {
    const std::string kind = argc > 1 ? argv[1] : "sphere";
    const std::map<std::string, quorel::synth::ObjectKind> kinds = {{"sphere", quorel::synth::ObjectKind::Sphere},
                                                                     {"box", quorel::synth::ObjectKind::Box},
                                                                     {"vase", quorel::synth::ObjectKind::Vase},
                                                                     {"bowl", quorel::synth::ObjectKind::Bowl}};
    const auto object = kinds.find(kind);
    if (object == kinds.end()) throw std::runtime_error("the object is sphere, box, vase or bowl, not " + kind);
    const std::string arg = argc > 2 ? argv[2] : "120";
    const bool isFile = arg.find_first_not_of("0123456789") != std::string::npos;
    return quorel::run(object->second, isFile ? 0 : std::stoi(arg), isFile ? arg : std::string(),
                       argc > 3 ? argv[3] : std::string());
  } catch (const std::exception& e) {
    std::cerr << "surface_regions: " << e.what() << '\n';
    return 1;
  }
}
