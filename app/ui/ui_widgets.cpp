// The widgets and groups of the widget layer (ui_context.h).
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "app/ui/ui_context.h"

namespace quorel {

namespace {
// Widths of widgets that do not size themselves, pixels.
constexpr float kSliderWidth = 200.0f;
constexpr float kLineEditWidth = 160.0f;
constexpr float kListBoxWidth = 120.0f;
// Gap between a fine slider's frame and its grab, pixels.
constexpr float kGrabInset = 2.0f;
// Least gap between a menu item's text and its shortcut, pixels.
constexpr float kShortcutGap = 24.0f;
constexpr int kTabColumns = 8;
// ImGui's float slider refuses bounds beyond half the float range.
constexpr float kSliderLimit = std::numeric_limits<float>::max() / 4.0f;

ImVec2 toImVec(const Imath::V2f& v) { return ImVec2(v.x, v.y); }
Imath::V2f toV2f(const ImVec2& v) { return Imath::V2f(v.x, v.y); }

// Columns restart at each newline; e.g. "ab\tc" puts 6 spaces after "ab", so "c" lands at column
// 8.
std::string expandTabs(std::string_view text) {
  std::string out;
  std::size_t column = 0;
  for (const char c : text) {
    if (c == '\t') {
      const std::size_t spaces = kTabColumns - column % kTabColumns;
      out.append(spaces, ' ');
      column += spaces;
    } else {
      out.push_back(c);
      column = c == '\n' ? 0 : column + 1;
    }
  }
  return out;
}

// An infinite or NaN bound becomes 0 and a finite one is clamped to plus or minus kSliderLimit;
// e.g. a range of -infinity to 1 becomes 0 to 1.
float sliderBound(float v) { return std::isfinite(v) ? std::clamp(v, -kSliderLimit, kSliderLimit) : 0.0f; }

// The text a focused line edit is to show, put in by the edit's callback
// (ImGui reads the caller's text only as the edit begins).
struct TextReplacement {
  const std::string* text = nullptr;
  bool applied = false;
};

// Acts only on the always-event, only when a text was asked for and only once per TextReplacement:
// the whole buffer is replaced and the caret put at its end with nothing selected.
int replaceText(ImGuiInputTextCallbackData* data) {
  auto* replacement = static_cast<TextReplacement*>(data->UserData);
  if (data->EventFlag != ImGuiInputTextFlags_CallbackAlways || replacement->text == nullptr || replacement->applied)
    return 0;
  data->DeleteChars(0, data->BufTextLen);
  data->InsertChars(0, replacement->text->data(), replacement->text->data() + replacement->text->size());
  data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
  replacement->applied = true;
  return 0;
}

// ImGui treats text after "##" as part of the id only; ours are plain text.
struct IdScope {
  // Pushed as a begin and end range, so the string_view needs no terminating zero.
  explicit IdScope(std::string_view id) { ImGui::PushID(id.data(), id.data() + id.size()); }
  ~IdScope() { ImGui::PopID(); }
  IdScope(const IdScope&) = delete;
  IdScope& operator=(const IdScope&) = delete;
};
}  // namespace

// ImGui draws the next item at its cursor, so setting it here puts the widget where the layout
// chose.
void UiContext::placeWidget(const Imath::V2f& size) {
  ImGui::SetCursorScreenPos(toImVec(layout_.placeItem(size)));
}

// Every widget joins the group's extent and lastWidgetBox_; only one with an id is remembered
// under its path for the mouse.
void UiContext::recordWidget(std::string_view id) {
  const Imath::Box2f box(toV2f(ImGui::GetItemRectMin()), toV2f(ImGui::GetItemRectMax()));
  layout_.addToExtent(box);
  lastWidgetBox_ = box;
  if (id.empty()) return;
  // What shows of it: the mouse reaches nothing else.
  Imath::Box2f shown = box;
  if (!clips_.empty()) {
    // E.g. box (10,10)-(50,30) in clip (0,0)-(40,100) is remembered as (10,10)-(40,30); a box
    // touching the clip only at an edge is skipped.
    shown.min = Imath::V2f(std::max(box.min.x, clips_.back().min.x), std::max(box.min.y, clips_.back().min.y));
    shown.max = Imath::V2f(std::min(box.max.x, clips_.back().max.x), std::min(box.max.y, clips_.back().max.y));
    if (shown.min.x >= shown.max.x || shown.min.y >= shown.max.y) return;
  }
  passBoxes_[pathOf(id)] = shown;
}

void UiContext::beginGroup(std::string_view key, int flags, const Imath::Box2f* rect) {
  // A plain group has no padding and draws nothing; its key is scoped like a widget id.
  layout_.beginGroup(pathOf(key), flags, 0.0f, rect);
}

Imath::Box2f UiContext::endGroup() { return layout_.endGroup(); }

void UiContext::pushClip(const Imath::Box2f& box) {
  ImGui::PushClipRect(toImVec(box.min), toImVec(box.max), true);
  // Read back because the pushed rect is intersected with the enclosing clip, so clips_ holds the
  // box that really shows.
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  clips_.emplace_back(toV2f(clip.Min), toV2f(clip.Max));
}

void UiContext::popClip() {
  assert(!clips_.empty());
  // Both stacks pop together, so every popClip must pair with a pushClip, as UiClip does.
  clips_.pop_back();
  ImGui::PopClipRect();
}

void UiContext::beginFrame(std::string_view key, int flags, const Imath::Box2f* rect) {
  const Imath::Box2f box = layout_.beginGroup(pathOf(key), flags, kFramePadding, rect);
  if (box.isEmpty()) return;  // not measured yet: drawn from the next pass on
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImGuiStyle& style = ImGui::GetStyle();
  // The outer frame spans the window: only its outline, so the scene shows.
  if (rect == nullptr) draw->AddRectFilled(toImVec(box.min), toImVec(box.max), ImGui::GetColorU32(ImGuiCol_WindowBg));
  // The border is at least one pixel wide even when the style sets no frame border.
  draw->AddRect(toImVec(box.min), toImVec(box.max), ImGui::GetColorU32(ImGuiCol_Border), 0.0f, 0,
                std::max(style.FrameBorderSize, 1.0f));
}

Imath::Box2f UiContext::endFrame() { return layout_.endGroup(); }

void UiContext::label(std::string_view text, int style, std::string_view id) {
  const std::string shown = expandTabs(text);
  const ImVec2 textSize = ImGui::CalcTextSize(shown.c_str());
  if (style == 0) {
    placeWidget(toV2f(textSize));
    ImGui::TextUnformatted(shown.c_str());
  } else {
    // A framed label is a Dummy item sized to the text plus FramePadding, so ImGui has an item box
    // to record, with its background and text drawn over it by hand.
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    const ImVec2 size(textSize.x + 2 * pad.x, textSize.y + 2 * pad.y);
    placeWidget(toV2f(size));
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), ImGui::GetColorU32(ImGuiCol_FrameBg));
    draw->AddText(ImVec2(pos.x + pad.x, pos.y + pad.y), ImGui::GetColorU32(ImGuiCol_Text), shown.c_str());
  }
  recordWidget(id);
}

Imath::V2f UiContext::buttonSize(std::string_view text) const {
  const std::string caption(text);
  // Text after "##" is not measured, matching what ImGui::Button shows of the caption.
  const ImVec2 textSize = ImGui::CalcTextSize(caption.c_str(), nullptr, true);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  return Imath::V2f(textSize.x + 2 * pad.x, textSize.y + 2 * pad.y);
}

bool UiContext::button(std::string_view id, std::string_view text, Imath::V2f minSize) {
  const std::string caption(text);
  const Imath::V2f natural = buttonSize(caption);
  // E.g. a natural 60x22 with minSize 100x0 gives 100x22.
  const Imath::V2f size(std::max(natural.x, minSize.x), std::max(natural.y, minSize.y));
  placeWidget(size);
  // Opened after placing, so the ImGui item is identified by `id` and two buttons with the same
  // caption in different ids do not collide.
  const IdScope scope(id);
  const bool clicked = ImGui::Button(caption.c_str(), toImVec(size));
  recordWidget(id);
  return clicked;
}

void UiContext::tooltip(std::string_view text) {
  if (!ImGui::IsItemHovered()) return;
  // Kept so shownTooltip can report it; passing it as an argument to "%s" shows any percent sign
  // literally.
  passTooltip_ = text;
  ImGui::SetTooltip("%s", passTooltip_.c_str());
}

bool UiContext::scrollBar(std::string_view id, const Imath::Box2f& box, float& offset, float visible, float content) {
  const IdScope scope(id);
  const ImGuiID barId = ImGui::GetID("##scroll");
  // ImGui scrolls in whole units: pixels here.
  const ImS64 before = static_cast<ImS64>(std::lround(offset));
  ImS64 position = before;
  const ImRect rect(toImVec(box.min), toImVec(box.max));
  // Answers whether it is held, not whether it moved.
  ImGui::ScrollbarEx(rect, barId, ImGuiAxis_X, &position, static_cast<ImS64>(visible),
                     static_cast<ImS64>(std::ceil(content)), ImDrawFlags_None);
  ImGui::ItemAdd(rect, barId);  // the item whose box is remembered
  recordWidget(id);
  if (position == before) return false;
  offset = static_cast<float>(position);
  return true;
}

float UiContext::menuItemWidth(std::string_view text, std::string_view shortcut) const {
  // Makes this context current so the measure uses its font even when called from outside a pass
  // of it.
  makeCurrent();
  const std::string caption(text);
  const std::string key(shortcut);
  const float pad = ImGui::GetStyle().FramePadding.x;
  const float keyWidth = key.empty() ? 0.0f : kShortcutGap + ImGui::CalcTextSize(key.c_str()).x;
  // E.g. caption 40, shortcut 30 and padding 4 give 40 + 24 + 30 + 8 = 102 pixels.
  return ImGui::CalcTextSize(caption.c_str()).x + keyWidth + 2 * pad;
}

bool UiContext::menuItem(std::string_view id, std::string_view text, std::string_view shortcut, float width) {
  const ImVec2 size(std::max(width, menuItemWidth(text, shortcut)), ImGui::GetFrameHeight());
  placeWidget(toV2f(size));
  const IdScope scope(id);
  // Read before the button, which moves the cursor past itself.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // The button shows no label; caption and shortcut are drawn over it by hand so the shortcut can
  // sit at the right edge and be dimmed.
  const bool clicked = ImGui::Button("##item", size);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const std::string caption(text);
  const std::string key(shortcut);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddText(ImVec2(pos.x + pad.x, pos.y + pad.y), ImGui::GetColorU32(ImGuiCol_Text), caption.c_str());
  if (!key.empty()) {
    const float keyWidth = ImGui::CalcTextSize(key.c_str()).x;
    draw->AddText(ImVec2(pos.x + size.x - pad.x - keyWidth, pos.y + pad.y), ImGui::GetColorU32(ImGuiCol_TextDisabled),
                  key.c_str());
  }
  recordWidget(id);
  return clicked;
}

bool UiContext::checkButton(std::string_view id, std::string_view text, bool& checked) {
  const std::string caption(text);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float box = ImGui::GetFrameHeight();
  const ImVec2 textSize = ImGui::CalcTextSize(caption.c_str(), nullptr, true);
  // The width adds the inner spacing and the text only when the caption shows text, as Checkbox
  // lays itself out.
  placeWidget(Imath::V2f(box + (textSize.x > 0 ? style.ItemInnerSpacing.x + textSize.x : 0.0f), box));
  const IdScope scope(id);
  const bool changed = ImGui::Checkbox(caption.c_str(), &checked);
  recordWidget(id);
  return changed;
}

bool UiContext::horizontalSlider(std::string_view id, float minimum, float maximum, float& value, float finestStep) {
  placeWidget(Imath::V2f(kSliderWidth, ImGui::GetFrameHeight()));
  const IdScope scope(id);
  const float low = sliderBound(minimum);
  const float high = sliderBound(maximum);
  // A NaN or infinite value is shown at the low bound; the caller's value is written back only
  // when the user moved the slider.
  float shown = std::isfinite(value) ? value : low;
  bool changed = false;
  // E.g. a range of 0 to 2000 over 200 pixels is 10 units per pixel; with finestStep 1 the fine
  // slider is used, moving 1 per pixel dragged.
  if (finestStep > 0.0f && (high - low) / kSliderWidth > finestStep) {
    changed = fineSlider(low, high, finestStep, shown);
  } else {
    ImGui::SetNextItemWidth(kSliderWidth);
    changed = ImGui::SliderFloat("##slider", &shown, low, high, "");
  }
  recordWidget(id);
  if (changed) value = shown;
  return changed;
}

bool UiContext::fineSlider(float low, float high, float step, float& value) {
  const ImVec2 size(kSliderWidth, ImGui::GetFrameHeight());
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("##slider", size);
  const float pointerX = ImGui::GetIO().MousePos.x;
  // The value and pointer at the press are kept, so later frames move relative to them rather than
  // to where the pointer is.
  if (ImGui::IsItemActivated()) {
    fineDragValue_ = value;
    fineDragX_ = pointerX;
  }
  const bool active = ImGui::IsItemActive();
  bool changed = false;
  if (active) {
    // E.g. pressed at x 100 with value 50 and step 0.5, a pointer at x 130 gives 65, held within
    // low and high.
    const float dragged = std::clamp(fineDragValue_ + (pointerX - fineDragX_) * step, low, high);
    changed = dragged != value;
    value = dragged;
  }
  // Painted as ImGui paints its sliders: a frame and a grab.
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiCol frame = active ? ImGuiCol_FrameBgActive : ImGui::IsItemHovered() ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), ImGui::GetColorU32(frame), style.FrameRounding);
  const float inset = kGrabInset;
  const float grab = style.GrabMinSize;
  // An empty range shows the grab at the left; at the high bound its left edge is 2 pixels plus
  // the grab width short of the right end.
  const float t = high > low ? (value - low) / (high - low) : 0.0f;
  const float x = pos.x + inset + t * (size.x - 2 * inset - grab);
  draw->AddRectFilled(ImVec2(x, pos.y + inset), ImVec2(x + grab, pos.y + size.y - inset),
                      ImGui::GetColorU32(active ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab), style.GrabRounding);
  return changed;
}

bool UiContext::lineEdit(std::string_view id, std::span<char> buffer, int& length) {
  // An empty buffer draws nothing and takes no place in the layout.
  if (buffer.empty()) return false;
  placeWidget(Imath::V2f(kLineEditWidth, ImGui::GetFrameHeight()));
  const IdScope scope(id);
  const std::string path = pathOf(id);
  std::vector<char>& text = editTexts_[path];
  // While the field is not being edited it takes the caller's text each pass; while it is, ImGui's
  // own copy is kept so the caller's rewrite does not fight the edit.
  if (ImGui::GetActiveID() != ImGui::GetID("##edit")) text.assign(buffer.begin(), buffer.end());
  text.resize(buffer.size());
  // Sized to the caller's buffer with a terminating zero, so at most buffer.size() - 1 characters
  // can be typed.
  text.back() = '\0';
  ImGui::SetNextItemWidth(kLineEditWidth);
  const bool changed = ImGui::InputText("##edit", text.data(), text.size());
  const bool active = ImGui::IsItemActive();
  // Any line edit active in the pass marks the pass as editing.
  passEditing_ = passEditing_ || active;
  recordWidget(id);
  if (changed) {
    // The whole buffer is copied, terminator included, and the length is recounted up to the first
    // zero.
    std::copy(text.begin(), text.end(), buffer.begin());
    length = static_cast<int>(std::strlen(buffer.data()));
  }
  // Dropped once not active, so the next edit starts from the caller's text again.
  if (!active) editTexts_.erase(path);
  return changed;
}

bool UiContext::lineEdit(std::string_view id, std::string& text, float width) {
  placeWidget(Imath::V2f(width, ImGui::GetFrameHeight()));
  // Looked up by the layer's scope path, the same form focusLineEdit receives.
  const auto request = focusRequests_.find(pathOf(id));
  const IdScope scope(id);
  ImGui::SetNextItemWidth(width);
  TextReplacement replacement;
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_None;
  if (request != focusRequests_.end()) {
    // Focus is asked for only while the field is not already active, so a pending request does not
    // restart the edit each pass.
    if (ImGui::GetActiveID() != ImGui::GetID("##edit")) ImGui::SetKeyboardFocusHere();
    if (request->second) {
      replacement.text = &*request->second;
      flags |= ImGuiInputTextFlags_CallbackAlways;
    }
  }
  // ImGui keeps its own copy while the field is edited and grows `text`
  // as needed: no length limit.
  const bool changed = ImGui::InputText("##edit", &text, flags, replaceText, &replacement);
  const bool active = ImGui::IsItemActive();
  passEditing_ = passEditing_ || active;
  recordWidget(id);
  // A request stays until the field is active and any asked text has been put in, so it is retried
  // in later passes until both hold.
  if (request != focusRequests_.end() && active && (!request->second || replacement.applied))
    focusRequests_.erase(request);
  return changed;
}

void UiContext::focusLineEdit(std::string_view path, std::optional<std::string> text) {
  // A later request for the same path replaces the earlier one.
  focusRequests_.insert_or_assign(std::string(path), std::move(text));
}

bool UiContext::listBox(std::string_view id, const std::vector<std::string>& items, int& selected) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // The height fits every item plus the frame padding; an empty list is only the padding high.
  const ImVec2 size(kListBoxWidth,
                    static_cast<float>(items.size()) * ImGui::GetTextLineHeightWithSpacing() + 2 * style.FramePadding.y);
  placeWidget(toV2f(size));
  const IdScope scope(id);
  bool changed = false;
  if (ImGui::BeginListBox("##list", size)) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const int index = static_cast<int>(i);
      // Each row is identified by its index, so equal item texts do not collide.
      ImGui::PushID(index);
      // Clicking the item already selected is not a change.
      if (ImGui::Selectable(items[i].c_str(), index == selected) && index != selected) {
        selected = index;
        changed = true;
      }
      ImGui::PopID();
    }
    ImGui::EndListBox();
  }
  recordWidget(id);
  return changed;
}

void UiContext::progressBar(std::string_view id, float fraction, Imath::V2f size) {
  placeWidget(size);
  const IdScope scope(id);
  // NaN shows as 0 and other values are limited to 0 to 1.
  const float shown = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  // Rounded down: 100 % only once the work is done.
  const std::string percent = std::to_string(static_cast<int>(shown * 100.0f)) + " %";
  ImGui::ProgressBar(shown, toImVec(size), percent.c_str());
  recordWidget(id);
}

}  // namespace quorel
