#pragma once

namespace quorel {

// The configuration a sample model is drawn with outside the application.

// The root configuration becomes a tree holding only "view"/"Scale"/"value"
// (the one key the scene reads), set to `value`.
void setViewScale(float value);

}  // namespace quorel
