#include "app/panels/progress_box.h"

#include <algorithm>

#include "app/ui/ui_context.h"

namespace quorel {

namespace {
constexpr int kBoxFlags = 0x554;  // horizontal from the top left
constexpr float kBoxWidth = 480.0f;
constexpr float kBoxHeight = 32.0f;
constexpr float kGapAboveStrip = 8.0f;
const Imath::V2f kBarSize(240.0f, 20.0f);
}  // namespace

bool drawProgressBox(UiContext& ui, int32_t width, int32_t height, std::string_view caption, float fraction) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // Narrow windows get a narrower box, never one wider than the window.
  const float boxWidth = std::min(kBoxWidth, w);
  const float top = std::max(0.0f, h - kStatusStripHeight - kGapAboveStrip - kBoxHeight);
  const Imath::Box2f box(Imath::V2f((w - boxWidth) / 2, top), Imath::V2f((w + boxWidth) / 2, top + kBoxHeight));
  const UiScope scope(ui, "progress");
  ui.beginFrame("box", kBoxFlags, &box);
  ui.label(caption, 1);
  ui.progressBar("bar", fraction, kBarSize);
  const bool cancel = ui.button("cancel", "Cancel");
  ui.endFrame();
  return cancel;
}

}  // namespace quorel
