// The panels: one framed block per map of the configuration, its widgets
// made from the block's children. Widget values live in the tree itself.
#include <array>
#include <cstdio>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/panels/widget_values.h"
#include "app/panels/panels.h"
#include "app/ui/ui_context.h"
#include "quorel/diag.h"

namespace quorel {

namespace {
constexpr int kBlockFlags = 0x992;  // vertical from the bottom left
// Size of the spin field's text buffer, NUL included; snprintf truncates longer output to fit.
constexpr std::size_t kSpinTextBytes = 256;

// Answers the "cap" child when present, else the widget's key.
std::string captionOf(std::string_view key, const pnt& widget) { return widget.valueOr("cap", std::string(key)); }

// Builds the node shared by sliders and spin fields: named after the widget, with its new value as
// "value".
pnt valueEvent(int32_t code, std::string_view key, float value) {
  pnt node = makeNamedEvent(code, key);
  addValueField(node, value);
  return node;
}
}  // namespace

void Panels::drawPanel(const pnt& map, int depth) {
  for (const auto& named : map.rNs()) {
    const std::string& key = named.first;  // a plain name: lambdas below capture it
    const pnt& child = named.second.value;
    if (child.type() == tNameSpaceArray) {
      if (depth > 0) guard_.run(key, [&] { drawListBox(key, child); });  // top-level lists are menus
      continue;
    }
    if (child.type() != tNameSpace) continue;  // a block's own "type", numbers
    guard_.run(key, [&] { drawWidget(key, child, depth); });
  }
}

void Panels::drawWidget(std::string_view key, const pnt& widget, int depth) {
  // Any type not listed below draws nothing.
  const std::string& type = widget.childAs<std::string>("type");
  if (type == "label") {
    ui_.label(key, 0);
  } else if (type == "button") {
    // Buttons are queued rather than dispatched, so they run from the idle callback, while
    // sliders, spins and checks dispatch at once.
    if (ui_.button(key, captionOf(key, widget))) events_.queueEvent(makeNamedEvent(EVENT_BUTTON, key));
  } else if (type == "slider") {
    drawSliderWidget(key, widget);
  } else if (type == "spin") {
    drawSpinWidget(key, widget);
  } else if (type == "check") {
    drawCheckWidget(key, widget);
  } else if (type == "block") {
    ui_.beginFrame(key, kBlockFlags);
    {
      // The scope nests the block's widget names under its key, so equal names in different blocks
      // stay apart.
      const UiScope scope(ui_, key);
      // Passing depth + 1 makes list children of a block draw as list boxes instead of being taken
      // for menus.
      drawPanel(widget, depth + 1);
    }
    ui_.endFrame();
  }
}

void Panels::drawSliderWidget(std::string_view key, const pnt& widget) {
  // Every key is read before anything is drawn: a malformed slider is
  // skipped whole.
  float& value = widget.childAs<float>("value");
  const float minimum = widget.childAs<float>("min");
  const float maximum = widget.childAs<float>("max");
  ui_.beginFrame(key, kLayoutDefault);
  ui_.label(sliderCaption(captionOf(key, widget), value), 1);
  // Only whether "stype" exists is passed, never its value.
  const SliderScale scale(widget.has("stype"), minimum, maximum, value);
  float position = scale.toSlider(value);
  if (ui_.horizontalSlider(key, scale.toSlider(minimum), scale.toSlider(maximum), position, scale.finestStep())) {
    // The new value is written into the tree through the reference before the event is dispatched,
    // so the handler and the next pass both see it.
    value = scale.fromSlider(position);
    events_.dispatchEvent(valueEvent(EVENT_SLIDER, key, value));
  }
  ui_.endFrame();
}

void Panels::drawSpinWidget(std::string_view key, const pnt& widget) {
  float& value = widget.childAs<float>("value");
  ui_.beginFrame(key, kLayoutDefault);
  std::array<char, kSpinTextBytes> text{};
  // The text is rebuilt from the stored value on every pass; for example, 2.5 shows as "2.500000".
  std::snprintf(text.data(), text.size(), "%f", static_cast<double>(value));
  int length = 0;
  // Only the first `length` bytes are parsed below, not the text up to the NUL.
  if (ui_.lineEdit(key, std::span<char>(text), length)) {
    traceCount(out_, value, " vval");
    traceCount(out_, length, " cn") << std::flush;
    // Only a number is stored: half-typed or foreign text leaves the value.
    if (const auto typed = parseSpinText(std::string_view(text.data(), static_cast<std::size_t>(length)))) {
      value = *typed;
      events_.redisplay();
      events_.dispatchEvent(valueEvent(EVENT_SLIDER, key, value));
    }
  }
  ui_.endFrame();
}

void Panels::drawCheckWidget(std::string_view key, const pnt& widget) {
  // Any nonzero stored value counts as checked; a change stores exactly 1 or 0.
  int32_t& value = widget.childAs<int32_t>("value");
  ui_.beginGroup(key, kLayoutDefault);
  bool checked = value != 0;
  if (ui_.checkButton(key, key, checked)) {
    value = checked ? 1 : 0;
    pnt node = makeNamedEvent(EVENT_CHECK, key);
    addIntField(node, "value", value);
    events_.dispatchEvent(node);
  }
  ui_.endGroup();
}

void Panels::drawListBox(std::string_view key, const pnt& list) {
  cNameSpaceArray& elements = list.rNsa();
  // Element 0 holds the selection in "case", and the items come from element 1 onward. at() makes
  // an empty array throw before anything is drawn.
  int32_t& selection = elements.at(0).childAs<int32_t>("case");
  std::vector<std::string> items;
  for (std::size_t i = 1; i < elements.size(); ++i)
    items.push_back(listBoxItem(elements[i].childAs<std::string>("string")));
  int selected = selection;
  if (ui_.listBox(key, items, selected)) {
    selection = selected;
    pnt node = makeNamedEvent(EVENT_CASE, key);
    addIntField(node, "case", selected);
    // The choice is queued like a button, and a redisplay is asked for, so it is handled from the
    // idle callback.
    events_.queueEvent(node);
    events_.redisplay();
  }
}

}  // namespace quorel
