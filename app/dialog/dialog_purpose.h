#pragma once
// What the file dialog is opened for: the title that names the action, and
// the file types the listing can be narrowed to.

#include <functional>
#include <string>

namespace quorel {

struct DialogPurpose {
  std::string title = "Choose a file";
  // The caption of the toggle that narrows the listing ("Only mesh files");
  // empty when the action takes any file.
  std::string typesCaption;
  // Whether a file name is of the action's types (used while narrowed).
  std::function<bool(const std::string& name)> isOfType;
  // The formats the action writes or reads, by suffix, shown under the
  // title ("Formats: .3ds (a name without suffix), .glb, ..."); empty for none.
  std::string formats;
};

}  // namespace quorel
