#include "detect/page_plane.h"

#include <bit>
#include <cmath>
#include <utility>

#include "geometry/camera_pose.h"

namespace quorel {

PagePlane::PagePlane(const PoseMatrix& m) : PagePlane(m.viewport(), m.product()) {}

PagePlane::PagePlane(const std::array<double, 4>& viewport, const Matrix4& product) : viewport_(viewport) {
  static constexpr int kIndex[3] = {0, 1, 3};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) h_[i][j] = element(product, kIndex[i], kIndex[j]);
  const double cof00 = h_[1][1] * h_[2][2] - h_[1][2] * h_[2][1];
  const double cof01 = h_[1][2] * h_[2][0] - h_[1][0] * h_[2][2];
  const double cof02 = h_[1][0] * h_[2][1] - h_[1][1] * h_[2][0];
  const double det = h_[0][0] * cof00 + h_[0][1] * cof01 + h_[0][2] * cof02;
  usable_ = std::isfinite(det) && det != 0;
  if (!usable_) return;
  inv_[0][0] = cof00 / det;
  inv_[1][0] = cof01 / det;
  inv_[2][0] = cof02 / det;
  inv_[0][1] = (h_[0][2] * h_[2][1] - h_[0][1] * h_[2][2]) / det;
  inv_[1][1] = (h_[0][0] * h_[2][2] - h_[0][2] * h_[2][0]) / det;
  inv_[2][1] = (h_[0][1] * h_[2][0] - h_[0][0] * h_[2][1]) / det;
  inv_[0][2] = (h_[0][1] * h_[1][2] - h_[0][2] * h_[1][1]) / det;
  inv_[1][2] = (h_[0][2] * h_[1][0] - h_[0][0] * h_[1][2]) / det;
  inv_[2][2] = (h_[0][0] * h_[1][1] - h_[0][1] * h_[1][0]) / det;
}

namespace {

// Bit 4 row + column of a mask: the entry may be other than an exact zero.
constexpr bool has(std::uint16_t mask, int row, int col) { return (mask >> (4 * row + col)) & 1; }

constexpr std::uint16_t entries(std::initializer_list<std::pair<int, int>> at) {
  std::uint16_t mask = 0;
  for (const auto& [row, col] : at) mask |= std::uint16_t(1u << (4 * row + col));
  return mask;
}

constexpr std::uint16_t kDiagonal = entries({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
constexpr std::uint16_t kTranslateZ = kDiagonal | entries({{2, 3}});
constexpr std::uint16_t kRotateZ = entries({{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 2}, {3, 3}});
constexpr std::uint16_t kRotateX = entries({{0, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 3}});
constexpr std::uint16_t kPerspective = entries({{0, 0}, {1, 1}, {2, 2}, {2, 3}, {3, 2}});

constexpr std::uint16_t productMask(std::uint16_t a, std::uint16_t b) {
  std::uint16_t mask = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        if (has(a, i, k) && has(b, k, j)) mask |= std::uint16_t(1u << (4 * i + j));
  return mask;
}

// A factor of the pose model whose entries outside Mask are zeros (of either
// sign) for every finite pose.
template <std::uint16_t Mask>
struct Sparse {
  Matrix4 m;
};

// Entry (I, J) of multiply(a, b) without the terms that have a zero factor:
// with finite factors such a term is a zero, and adding a zero leaves the
// sum as it was, since a sum that starts at +0 is never -0.
template <std::uint16_t A, std::uint16_t B, int I, int J, int... K>
double productEntry(const Matrix4& a, const Matrix4& b, std::integer_sequence<int, K...>) {
  double s = 0;
  ((has(A, I, K) && has(B, K, J) ? void(s += element(a, I, K) * element(b, K, J)) : void()), ...);
  return s;
}

template <std::uint16_t A, std::uint16_t B, int... IJ>
Matrix4 sparseProduct(const Matrix4& a, const Matrix4& b, std::integer_sequence<int, IJ...>) {
  Matrix4 r{};
  ((element(r, IJ / 4, IJ % 4) = productEntry<A, B, IJ / 4, IJ % 4>(a, b, std::make_integer_sequence<int, 4>{})),
   ...);
  return r;
}

template <std::uint16_t A, std::uint16_t B>
Sparse<productMask(A, B)> operator*(const Sparse<A>& a, const Sparse<B>& b) {
  return {sparseProduct<A, B>(a.m, b.m, std::make_integer_sequence<int, 16>{})};
}

// Beyond this focal factor (cot of half the field of view) the products
// might overflow, which the pose matrices would turn into NaN.
constexpr double kLargestFocal = 1e150;

}  // namespace

FitPlanes::FitPlanes(int width, int height, float scaleX, float scaleY)
    : width_(width),
      height_(height),
      scaleX_(scaleX),
      scaleY_(scaleY),
      viewport_(PoseMatrix::forFrame(width, height, CameraPose{}).viewport()) {}

PagePlane FitPlanes::plane(float angle, float translateZ, float alpha, float beta, float gamma) {
  // The conversions of PoseMatrix::forFrame.
  const auto inDegrees = [](float radians) { return static_cast<float>(degrees(radians)); };
  const float gammaDegrees = inDegrees(gamma), betaDegrees = inDegrees(beta), alphaDegrees = inDegrees(alpha);
  const auto latest = [](auto& cache, float argument, auto compute) -> const auto& {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(argument);
    if (!cache.valid || cache.bits != bits) cache = {bits, true, compute(argument)};
    return cache.value;
  };
  const Matrix4& perspective =
      latest(perspective_, angle, [](float fovy) { return perspectiveMatrix(fovy, 1, 1, 1000); });
  if (!(std::isfinite(translateZ) && std::isfinite(gammaDegrees) && std::isfinite(betaDegrees) &&
        std::isfinite(alphaDegrees) && std::fabs(element(perspective, 0, 0)) <= kLargestFocal)) {
    // A product with a zero may be NaN here: the pose matrices' own way.
    CameraPose pose;
    pose.angle = angle;
    pose.translateZ = translateZ;
    pose.alpha = alpha;
    pose.beta = beta;
    pose.gamma = gamma;
    pose.scaleX = scaleX_;
    pose.scaleY = scaleY_;
    pose.translateX = pose.translateY = 0;
    return PagePlane(PoseMatrix::forFrame(width_, height_, pose));
  }
  // The products of PoseMatrix::forFrame, in its order.
  const Sparse<kDiagonal> identity{identityMatrix()};
  const auto projection = identity * Sparse<kPerspective>{perspective};
  const auto modelView =
      identity * Sparse<kTranslateZ>{translationMatrix(0, 0, translateZ)} *
      Sparse<kRotateZ>{rotationMatrix(latest(gamma_, gammaDegrees, cosSinOfDegrees), 0, 0, 1)} *
      Sparse<kRotateX>{rotationMatrix(latest(beta_, betaDegrees, cosSinOfDegrees), 1, 0, 0)} *
      Sparse<kRotateZ>{rotationMatrix(latest(alpha_, alphaDegrees, cosSinOfDegrees), 0, 0, 1)} *
      Sparse<kDiagonal>{scaleMatrix(scaleX_, scaleY_, 1)} * Sparse<kDiagonal>{translationMatrix(0, 0, 0)};
  return PagePlane(viewport_, (projection * modelView).m);
}

}  // namespace quorel
