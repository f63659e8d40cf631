/*
 * Measures how closely a triangle mesh lies on a known sphere: the median distance of all triangle
 * corners from the sphere, and the share of sample points on its upper half that some triangle
 * comes within the tolerance of. Faces are gathered once with a middle and reach, so coverage
 * checks can reject far triangles before the exact nearest-point test.
 */
#include "sphere_fit.h"

#include <Imath/ImathVec.h>

#include <algorithm>
#include <cmath>

#include "tools/surface_fit/triangle_distance.h"

namespace quorel {

namespace {
using V3 = Imath::V3d;
}  // namespace

SphereFit fitToSphere(const std::vector<float>& vertices, const std::vector<int>& triangles,
                      const std::array<double, 3>& centre, double radius, double tolerance, int samples) {
  const V3 o(centre[0], centre[1], centre[2]);
  const auto vertex = [&](int i) {
    return V3(vertices[3 * static_cast<std::size_t>(i)], vertices[3 * static_cast<std::size_t>(i) + 1],
              vertices[3 * static_cast<std::size_t>(i) + 2]);
  };
  struct Face {
    V3 a, b, c, middle;
    double reach;  // farthest corner from the middle
  };
  std::vector<Face> faces;
  std::vector<double> distances;  // of every corner
  // A trailing one or two indices that do not make a whole triangle are ignored.
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const V3 a = vertex(triangles[t]), b = vertex(triangles[t + 1]), c = vertex(triangles[t + 2]);
    const V3 middle = (a + b + c) / 3.0;
    faces.push_back({a, b, c, middle, std::max({(a - middle).length(), (b - middle).length(), (c - middle).length()})});
    for (const V3& p : {a, b, c}) distances.push_back(std::fabs((p - o).length() - radius));
  }
  SphereFit fit;
  // With no triangles both measures stay at zero.
  if (faces.empty()) return fit;
  // For an even count this takes the upper of the two middle distances.
  std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
  fit.medianDistance = distances[distances.size() / 2];
  // Evenly spread points over the upper half: a Fibonacci spiral in z.
  int covered = 0;
  const double golden = 3.883222077450933;  // pi (3 - sqrt 5)
  for (int i = 0; i < samples; ++i) {
    // Heights run from 0.5/samples up to just below 1, so every point lies above the centre.
    const double z = (i + 0.5) / samples;
    const double ring = std::sqrt(1 - z * z);
    const V3 p = o + V3(ring * std::cos(golden * i), ring * std::sin(golden * i), z) * radius;
    for (const Face& f : faces) {
      // No point of the face can be nearer than its middle's distance minus its reach, so this
      // skips faces that cannot be within the tolerance.
      if ((p - f.middle).length() - f.reach > tolerance) continue;
      if ((nearestOnTriangle(p, f.a, f.b, f.c) - p).length() <= tolerance) {
        ++covered;
        break;
      }
    }
  }
  fit.upperCoverage = static_cast<double>(covered) / samples;
  return fit;
}

}  // namespace quorel
