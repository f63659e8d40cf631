#pragma once
// The zoom at which a model fills the 3-D view: its vertices, turned by the
// view's rotation about `centre` and scaled by the view scale times the
// zoom, reach two thirds of the view's height at the camera's distance,
// stay inside its width and in front of its near plane.

#include <Imath/ImathVec.h>

#include "quorel/tree.h"

namespace quorel {

// The share of the view's height a fitted model fills.
inline constexpr float kFitHeightShare = 2.0f / 3.0f;

// Bounds of the view's zoom factor.
inline constexpr float kLeastZoom = 1e-4f;
inline constexpr float kMostZoom = 1e4f;

struct FitView {
  Imath::V3f centre{0.0f, 0.0f, 0.0f};  // model point at the view's centre
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // quaternion x, y, z, w of the view
  float distance = 130.0f;  // eye to centre, view units
  float aspect = 4.0f / 3.0f;  // width / height of the view
  float viewScale = 1.0f;  // "view"/"Scale": multiplies the model before the zoom
};

// The zoom for the vertices of every mesh of `model` (a model root, mesh
// tree of mesh/mesh_tree.h), clamped to kLeastZoom..kMostZoom. 1 when the
// model has no vertex away from the centre, or when a setting is not
// positive and finite. Non-finite vertices are passed over.
float fitZoom(const pnt& model, const FitView& view);

}  // namespace quorel
