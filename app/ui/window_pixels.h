#pragma once

namespace quorel {

// Widgets draw straight into the window: the context's framebuffer unbound,
// identity matrices and a viewport over the whole window of width x height
// pixels.

void beginWindowPixels(int width, int height);

}  // namespace quorel
