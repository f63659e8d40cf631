/*
 * Maps event codes to their names by a linear search of a fixed table.
 */
#include "app/events/event_codes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quorel {

namespace {
// The table is not sorted by code (EVENT_MM_STEP comes before EVENT_CASE), so the lookup scans it
// rather than searching it by halves.
constexpr std::array<std::pair<int32_t, const char*>, 18> kNames{{
    {EVENT_DISPLAY, "EVENT_DISPLAY"},
    {EVENT_KEYBOARD, "EVENT_KEYBOARD"},
    {EVENT_SKEYBOARD, "EVENT_SKEYBOARD"},
    {EVENT_RESHAPE, "EVENT_RESHAPE"},
    {EVENT_MOUSE_BUTTON, "EVENT_MOUSE_BUTTON"},
    {EVENT_MOUSE_MOTION, "EVENT_MOUSE_MOTION"},
    {EVENT_DIAL, "EVENT_DIAL"},
    {EVENT_BUTTON, "EVENT_BUTTON"},
    {EVENT_CHECK, "EVENT_CHECK"},
    {EVENT_SLIDER, "EVENT_SLIDER"},
    {EVENT_READ, "EVENT_READ"},
    {EVENT_CONT, "EVENT_CONT"},
    {EVENT_BP, "EVENT_BP"},
    {EVENT_MM, "EVENT_MM"},
    {EVENT_BP_STEP, "EVENT_BP_STEP"},
    {EVENT_MM_STEP, "EVENT_MM_STEP"},
    {EVENT_CASE, "EVENT_CASE"},
    {EVENT_CAPTURE, "EVENT_CAPTURE"},
}};
}  // namespace

const char* eventName(int32_t code) {
  const auto* found = std::find_if(kNames.begin(), kNames.end(), [code](const auto& e) { return e.first == code; });
  // Any code not in the table gives null, which callers must check before printing.
  return found != kNames.end() ? found->second : nullptr;
}

}  // namespace quorel
