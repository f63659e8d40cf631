#pragma once
// Menu entries the program adds to the configuration's menu: each follows
// the entry that sends `after` (the word-processor page is followed by the
// page as PDF, SVG or PNG), in any menu that has that entry and not yet
// this one.

#include <string_view>

namespace quorel {

inline constexpr std::string_view kPageLetterEvent = "savePageLetter";
inline constexpr std::string_view kPageA4Event = "savePageA4";

struct AddedMenuEntry {
  std::string_view after;  // the "event" of the entry it follows
  std::string_view text;
  std::string_view event;  // the name of the EVENT_BUTTON it queues
};

inline constexpr AddedMenuEntry kAddedMenuEntries[] = {
    {"saveCheck", "make page, Letter (PDF, SVG, PNG)", kPageLetterEvent},
    {"saveCheck", "make page, A4 (PDF, SVG, PNG)", kPageA4Event},
};

}  // namespace quorel
