#pragma once

namespace quorel {

// The GL state of a pass that draws a quad over the unit square (-1..1) of
// the viewport with 2-D and rectangle textures: the frame view and the
// slice passes share it.

void beginUnitQuadPass();

}  // namespace quorel
