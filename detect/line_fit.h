#pragma once
// LineFit: a straight line a x + b y + c = 0 fitted to a point set it owns.
// Coordinates are pixels (x = column, y = row). After a fit the larger of
// |a|, |b| is exactly 1; when |b| is the larger, b = +1 or -1 with a >= 0.
// The line's direction is the vector (-b, a), at angle atan2(a, -b).

#include <Imath/ImathVec.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace quorel {

// Euclidean length of (dx, dy). Plain sqrt: pixel values cannot overflow, and
// std::hypot's care costs several times as much in the hot loops.
inline float planeLength(float dx, float dy) { return std::sqrt(dx * dx + dy * dy); }
inline double planeLength(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

struct LineFit {
  float a = 0, b = 0, c = 0;
  float norm2 = 0;       // a^2 + b^2
  float norm = 0;        // |a x + b y + c| / norm is the distance of (x, y) from the line
  float x1 = 0, y1 = 0;  // endpoint 1: the point with the least projection on the direction
  float x2 = 0, y2 = 0;  // endpoint 2: the point with the greatest projection
  std::vector<Imath::V2f> points;
  // Set by whoever fills points with integer coordinates (edge pixels): the
  // sums of a fit are then exact, so a fit does not depend on the order of
  // the points and a reordering keeps the coefficients.
  bool exactSums = false;

  // a, b, c, norm from the points: regression of y on x when the points
  // spread at least as much along x as along y, else of x on y, so that
  // every direction (vertical included) is fitted. Meaningful from 2
  // points; points that all coincide give coefficients that are not finite.
  void leastSquares();
  // Fewer than 2 points: nothing. Else leastSquares and the two endpoints
  // (both are data points).
  void fit();
  // The second half of fit, for coefficients just found by leastSquares on
  // the points as they stand: the two endpoints. Fewer than 2 points: nothing.
  void findEnds();
  // fit, for points only reordered since the last fit: with exactSums the
  // coefficients stay and only the endpoints are found again.
  void refitReordered();
  // Fewer than 2 points: nothing. Else fit, then points ordered by distance
  // from endpoint 1 (ties by index).
  void sortAlongLine();
  // The same for a line already fitted to its points as they stand: the fit
  // would repeat itself exactly, so it is skipped.
  void sortFitted();
  // Fewer than 2 points: nothing. Else sorted as sortAlongLine; a step of
  // `gap` pixels or more along the line splits the points into runs; only
  // runs of more than minRun points stay (in order); then fit.
  void keepLongRuns(float gap, unsigned minRun);
  // The same for a line already fitted to its points as they stand.
  void keepLongRunsOfFitted(float gap, unsigned minRun);

  // |a x + b y + c|: the distance from the line times norm.
  float scaledDistance(float x, float y) const { return std::fabs(a * x + b * y + c); }
  // Keeps the points closer than limit * norm to the line (strictly); true
  // when it dropped any.
  bool keepPointsWithin(float limit);
  // The line's angle atan2(a, -b), radians.
  float direction() const;
  std::size_t size() const { return points.size(); }

 private:
  // The endpoints by the projection on the direction of the last fit.
  void findEndpointsAlong();
  float sinTheta_ = 0, cosTheta_ = 1;  // sin(-direction), cos(direction) of the last fit
};

// Where lines p and q cross; none when they are parallel or the crossing is
// not finite.
std::optional<Imath::V2f> lineCrossing(const LineFit& p, const LineFit& q);

}  // namespace quorel
