#pragma once

namespace quorel {

// The help screen's text (F1, menu "help"): keys, mouse and the working
// sequence, each line ending in "\n".

extern const char* const helpText;

}  // namespace quorel
