// Where carving's surface of the synthetic sphere lies off the true one:
// the camera-look scan of bench_surface_methods (120 frames, camera 45
// degrees above the page) is made with edges alone, then bounded by the
// hull as the mesh pass does, and every triangle corner is measured against
// the true sphere, in voxels (cube size / 256). Corners are filed by band
// of latitude on the true sphere and by where their triangle came from:
// the kept edge surface, the hull's own surface, or the smooth fill. Also
// prints the sphere fitted to the whole kept edge surface against the true
// one, which shows a bias the edge surface would hand on to any fit.
// Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/sphere_regions [FRAMES | build/sample/scan.ns]
// (the sample scan of scripts/run is read with the window's settings).

#include <Imath/ImathVec.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "quorel/numbers.h"
#include "scan/store/carved_hull.h"
#include "scan/store/hull_surface.h"
#include "scan/store/hull_voxels.h"
#include "scan/store/image_storage.h"
#include "scan/store/voxel_grid.h"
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
// Latitude bands on the true sphere, degrees: the top cap and the lower
// fifth lie beyond what a camera 45 degrees up sees edge-on.
constexpr std::array<double, 5> kBandEdges = {-90, -45, 0, 45, 90};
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

// `sample`: a saved scan of the synthetic tool's default sphere, read with
// the built-in settings; else a scan of `frames` rendered here.
int run(int frames, const std::string& sample) {
  synth::SynthScan job;
  job.scan.frames = frames;
  job.object.kind = synth::ObjectKind::Sphere;
  const std::string stream =
      sample.empty() ? (std::filesystem::temp_directory_path() / "quorel-sphere-regions.ns").string() : sample;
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
  // The mesh pass's piece of the smooth fill: about 50 ms is its share.
  const auto start = std::chrono::steady_clock::now();
  joinFills(mesh, fill, bound, smoothFillOf(bound, *hull), *hull);
  const double pieceMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  const CubePlacement& cube = storage.volumeCube();
  const V3 corner(cube.offsetX - cube.sizeX / 2, cube.offsetY - cube.sizeY / 2, 0);
  const double voxel = cube.sizeX / kVolumeSide;
  const V3 centre(synth::kPageCentreX, synth::kPageCentreY, job.object.radius);

  // Every corner's distance, by band and source; signed (out of the sphere
  // positive) as well as unsigned.
  std::vector<double> all;
  std::array<std::array<std::vector<double>, 3>, 4> off{};
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  const int32_t* t = verti.as<int32_t>();
  for (int64_t f = 0; f + 2 < verti.count(); f += 3) {
    const int32_t first = t[f];
    const std::size_t source = first < edgeVertices ? 0 : first < smoothFirst ? 1 : 2;
    for (int k = 0; k < 3; ++k) {
      const float* p = vert.as<float>() + 3 * static_cast<std::ptrdiff_t>(t[f + k]);
      const V3 at = corner + V3(p[0], p[1], p[2]);
      const double latitude = std::asin(std::clamp((at - centre).normalized().z, -1.0, 1.0)) * 180 / kPi;
      std::size_t band = 0;
      while (band + 2 < kBandEdges.size() && latitude > kBandEdges[band + 1]) ++band;
      const double signedOff = ((at - centre).length() - job.object.radius) / voxel;
      off[band][source].push_back(signedOff);
      all.push_back(std::fabs(signedOff));
    }
  }
  std::printf("smooth fill and join: %.0f ms\n", pieceMs);
  std::printf("all: %zu corners, median %.2f p90 %.2f\n", all.size(), percentile(all, 0.5), percentile(all, 0.9));
  std::printf("%-12s %-7s %8s %7s %7s %8s\n", "latitude", "source", "corners", "median", "p90", "signed");
  for (std::size_t band = 0; band < off.size(); ++band)
    for (std::size_t source = 0; source < kSources.size(); ++source) {
      const std::vector<double>& signedOff = off[band][source];
      if (signedOff.empty()) continue;
      std::vector<double> unsignedOff;
      for (const double d : signedOff) unsignedOff.push_back(std::fabs(d));
      std::printf("%4.0f..%-4.0f   %-7s %8zu %7.2f %7.2f %8.2f\n", kBandEdges[band], kBandEdges[band + 1],
                  kSources[source], signedOff.size(), percentile(unsignedOff, 0.5), percentile(unsignedOff, 0.9),
                  percentile(signedOff, 0.5));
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
  const SurfaceFit fit = fitMeshToObject(mesh, job.object, corner, voxel);
  std::printf("whole: median %.2f p90 %.2f covered %.1f %%\n", fit.median, fit.p90, 100 * fit.coverage);

  const std::optional<FittedSphere> sphere = fitSphere(bound.edgePoints, 1e9, 1e9);
  if (sphere)
    std::printf("edge surface's sphere: centre off by (%.2f %.2f %.2f) voxels, radius off by %.2f\n",
                (sphere->centre.x + corner.x - centre.x) / voxel, (sphere->centre.y + corner.y - centre.y) / voxel,
                (sphere->centre.z + corner.z - centre.z) / voxel, (sphere->radius - job.object.radius) / voxel);
  // The two surfaces the smooth fill's spheres come from, before any
  // fill: the hull's (as carved, not moved in) and the kept edge surface.
  std::printf("stand-off %.2f voxels; signed median by latitude:\n", bound.standOff / voxel);
  constexpr int kBandDegrees = 15, kBands = 180 / kBandDegrees;
  const auto byBand = [&](const std::vector<SurfacePoint>& points) {
    std::array<std::vector<double>, kBands> bands{};
    for (const SurfacePoint& p : points) {
      const V3 at = corner + p.at;
      const double latitude = std::asin(std::clamp((at - centre).normalized().z, -1.0, 1.0)) * 180 / kPi;
      const int band = std::clamp(static_cast<int>((latitude + 90) / kBandDegrees), 0, kBands - 1);
      bands[static_cast<std::size_t>(band)].push_back(((at - centre).length() - job.object.radius) / voxel);
    }
    return bands;
  };
  const auto hullBands = byBand(bound.fillPoints), edgeBands = byBand(bound.edgePoints);
  for (std::size_t b = 0; b < kBands; ++b)
    std::printf("  %4d..%-4d hull %6zu %6.2f   edges %6zu %6.2f\n", static_cast<int>(b) * kBandDegrees - 90,
                static_cast<int>(b + 1) * kBandDegrees - 90, hullBands[b].size(), percentile(hullBands[b], 0.5),
                edgeBands[b].size(), percentile(edgeBands[b], 0.5));
  return 0;
}

}  // namespace

}  // namespace quorel

int main(int argc, char** argv) {
  try {
    const std::string arg = argc > 1 ? argv[1] : "120";
    const bool isFile = arg.find_first_not_of("0123456789") != std::string::npos;
    return quorel::run(isFile ? 0 : std::stoi(arg), isFile ? arg : std::string());
  } catch (const std::exception& e) {
    std::cerr << "sphere_regions: " << e.what() << '\n';
    return 1;
  }
}
