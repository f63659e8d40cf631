/*
 * Measures how closely a triangle mesh follows a given sphere. Each triangle is stored with its
 * corners, its centroid and the distance from the centroid to its farthest corner, and each
 * corner's distance off the sphere feeds a median. Sample points spread over the sphere's upper
 * half then count as covered when some triangle lies within tolerance of them.
 */
#include "sphere_fit.h"

#include <Imath/ImathVec.h>

#include <algorithm>
#include <cmath>

namespace quorel {

namespace {

using V3 = Imath::V3d;

// The point of triangle abc nearest to p (Ericson, Real-Time Collision
// Detection, 5.1.5).
V3 nearestOnTriangle(const V3& p, const V3& a, const V3& b, const V3& c) {
  // Tests which region of the triangle p projects into, in turn: each corner, then each edge, then
  // the interior. The interior point is built from barycentric weights vb and vc over their sum.
  const V3 ab = b - a, ac = c - a, ap = p - a;
  const double d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const V3 bp = p - b;
  const double d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const V3 cp = p - c;
  const double d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const double denom = 1 / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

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
  // The t + 2 bound drops a trailing partial triple, so a list of 7 indices gives two faces.
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const V3 a = vertex(triangles[t]), b = vertex(triangles[t + 1]), c = vertex(triangles[t + 2]);
    const V3 middle = (a + b + c) / 3.0;
    faces.push_back({a, b, c, middle, std::max({(a - middle).length(), (b - middle).length(), (c - middle).length()})});
    for (const V3& p : {a, b, c}) distances.push_back(std::fabs((p - o).length() - radius));
  }
  SphereFit fit;
  // With no faces, the fit comes back default-constructed and no samples are tested.
  if (faces.empty()) return fit;
  // A partial sort is enough for the median; with 6 distances it takes index 3, the upper of the
  // two middle values.
  std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
  fit.medianDistance = distances[distances.size() / 2];
  // Evenly spread points over the upper half: a Fibonacci spiral in z.
  int covered = 0;
  const double golden = 3.883222077450933;  // pi (3 - sqrt 5)
  for (int i = 0; i < samples; ++i) {
    // z runs from 0.5 / samples to 1 - 0.5 / samples, so every sample lies strictly above the
    // centre.
    const double z = (i + 0.5) / samples;
    const double ring = std::sqrt(1 - z * z);
    const V3 p = o + V3(ring * std::cos(golden * i), ring * std::sin(golden * i), z) * radius;
    for (const Face& f : faces) {
      // The whole triangle lies within reach of its middle, so a point farther than reach plus
      // tolerance from the middle cannot be within tolerance of the triangle.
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
