/*
 * Builds a sparse linear system over the free solid voxels and solves it by diagonally
 * preconditioned conjugate gradients, a few iterations per call. The constructor numbers the
 * unknowns, records each one's free neighbours and its count of solid neighbours, moves fixed
 * neighbours' values into the right-hand side, and sets the starting residual. iterate then
 * advances x_, r_, z_ and p_ together, and values writes the current solution into a grid. apply
 * is the matrix product that both of them use.
 */
#include "scan/fusion/harmonic_fill.h"

#include <array>
#include <cmath>
#include <limits>

namespace quorel {

namespace {

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

constexpr std::array<std::array<int32_t, 3>, 6> kSteps{
    {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}}};

}  // namespace

// unknown maps a voxel index to its unknown's number, or -1 when the voxel is fixed or not solid;
// unknowns are numbered in index order, i fastest.
HarmonicFill::HarmonicFill(const Grid<float>& solid, const Grid<float>& fixed) : fixed_(fixed) {
  const int32_t n = solid.side;
  Grid<int32_t> unknown(n, -1);
  double fixedSum = 0;
  std::size_t fixedCount = 0;
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) {
        const std::size_t at = solid.index(i, j, k);
        if (!(solid.cells[at] > 0)) continue;
        if (std::isnan(fixed.cells[at])) {
          unknown.cells[at] = static_cast<int32_t>(voxel_.size());
          voxel_.push_back(static_cast<uint32_t>(at));
        } else {
          fixedSum += fixed.cells[at];
          ++fixedCount;
        }
      }
  // The mean of the fixed values inside the solid; for example, fixed values 0, 1 and 2 give a
  // start of 1.
  const double start = fixedCount > 0 ? fixedSum / static_cast<double>(fixedCount) : 0.0;
  const std::size_t m = voxel_.size();
  neighbours_.assign(6 * m, -1);
  diagonal_.assign(m, 0.0);
  std::vector<double> b(m, 0.0);
  for (std::size_t u = 0; u < m; ++u) {
    const auto at = static_cast<int32_t>(voxel_[u]);
    // Decodes at = i + n * (j + n * k); for example, n = 4 and at = 21 give (1, 1, 1).
    const std::array<int32_t, 3> v{at % n, (at / n) % n, at / (n * n)};
    for (std::size_t s = 0; s < kSteps.size(); ++s) {
      const int32_t i = v[0] + kSteps[s][0], j = v[1] + kSteps[s][1], k = v[2] + kSteps[s][2];
      if (!solid.inside(i, j, k) || !(solid.at(i, j, k) > 0)) continue;
      // Every solid neighbour counts on the diagonal, but only free ones enter as -1 off the
      // diagonal: a fixed neighbour's value moves to b, and a carved one adds nothing.
      diagonal_[u] += 1;
      const std::size_t there = solid.index(i, j, k);
      if (unknown.cells[there] >= 0) neighbours_[6 * u + s] = unknown.cells[there];
      else b[u] += fixed.cells[there];
    }
    if (diagonal_[u] == 0) diagonal_[u] = 1;  // a lone voxel keeps the start value
  }
  // From the start value, the residual is b - A x.
  x_.assign(m, start);
  q_.resize(m);
  apply(x_, q_);
  r_.resize(m);
  for (std::size_t u = 0; u < m; ++u) r_[u] = b[u] - q_[u];
  z_.resize(m);
  for (std::size_t u = 0; u < m; ++u) z_[u] = r_[u] / diagonal_[u];
  p_ = z_;
  rz_ = dot(r_, z_);
  bNorm_ = std::sqrt(dot(b, b));
  converged_ = m == 0 || std::sqrt(dot(r_, r_)) <= kFillTolerance * std::max(bNorm_, 1e-30);
}

void HarmonicFill::apply(const std::vector<double>& x, std::vector<double>& y) const {
  for (std::size_t u = 0; u < x.size(); ++u) {
    double sum = diagonal_[u] * x[u];
    for (std::size_t s = 0; s < 6; ++s) {
      const int32_t w = neighbours_[6 * u + s];
      if (w >= 0) sum -= x[static_cast<std::size_t>(w)];
    }
    y[u] = sum;
  }
}

bool HarmonicFill::iterate(int32_t iterations) {
  for (int32_t t = 0; t < iterations && !converged_; ++t) {
    apply(p_, q_);
    const double pq = dot(p_, q_);
    // A zero or negative p·q would make alpha meaningless, so the solve stops here.
    if (!(pq > 0)) {
      converged_ = true;
      break;
    }
    const double alpha = rz_ / pq;
    for (std::size_t u = 0; u < x_.size(); ++u) {
      x_[u] += alpha * p_[u];
      r_[u] -= alpha * q_[u];
      z_[u] = r_[u] / diagonal_[u];
    }
    const double rz = dot(r_, z_);
    const double beta = rz / rz_;
    rz_ = rz;
    for (std::size_t u = 0; u < p_.size(); ++u) p_[u] = z_[u] + beta * p_[u];
    ++done_;
    converged_ = std::sqrt(dot(r_, r_)) <= kFillTolerance * bNorm_;
  }
  return !converged_;
}

// The fixed values are written wherever they are not NaN, then each unknown's current solution;
// every other cell stays 0.
Grid<float> HarmonicFill::values() const {
  Grid<float> out(fixed_.side, 0.0f);
  for (std::size_t at = 0; at < fixed_.cells.size(); ++at)
    if (!std::isnan(fixed_.cells[at])) out.cells[at] = fixed_.cells[at];
  for (std::size_t u = 0; u < voxel_.size(); ++u) out.cells[voxel_[u]] = static_cast<float>(x_[u]);
  return out;
}

}  // namespace quorel
