/*
 * Completes the last name of a typed path from the entries of its folder, read with
 * std::filesystem. completedPath splits the path at its last '/' and collects the names that
 * match. It finishes a single match, or shortens several to the prefix they all share through
 * sharedBeginning.
 */
#include "app/dialog/name_completion.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace quorel {

namespace {

namespace fs = std::filesystem;

bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The longest beginning all of `names` share, cut back to a whole UTF-8
// character.
std::string sharedBeginning(const std::vector<std::string>& names) {
  // Needs a non-empty list; completedPath calls it only with two or more names.
  std::string shared = names.front();
  for (const std::string& name : names) {
    std::size_t n = 0;
    while (n < shared.size() && n < name.size() && shared[n] == name[n]) ++n;
    shared.resize(n);
  }
  for (const std::string& name : names) {
    // A byte-wise prefix can end inside a character. "é" (C3 A9) and "è" (C3 A8) share C3, and
    // since the next byte is a continuation byte, C3 is dropped.
    while (!shared.empty() && shared.size() < name.size() && isUtf8Continuation(name[shared.size()]))
      shared.pop_back();
  }
  return shared;
}

}  // namespace

std::string completedPath(const std::string& typed, const std::string& cwd, bool foldersOnly) {
  const std::size_t slash = typed.rfind('/');
  // Everything up to and including the last '/' is kept verbatim in the result.
  const std::string folderPart = slash == std::string::npos ? std::string() : typed.substr(0, slash + 1);
  const std::string begun = typed.substr(folderPart.size());
  const fs::path folder = fs::path(cwd) / folderPart;  // an absolute folderPart replaces cwd

  std::vector<std::string> names;
  bool lastIsFolder = false;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    // An empty begun matches every name. Hidden entries count only when the typed name starts with
    // '.'.
    if (!name.starts_with(begun) || (name.starts_with('.') && !begun.starts_with('.'))) continue;
    std::error_code ignored;
    const bool isFolder = entries->is_directory(ignored);
    if (foldersOnly && !isFolder) continue;
    names.push_back(name);
    lastIsFolder = isFolder;
  }
  // A read error, even partway through the folder, returns the input unchanged.
  if (error || names.empty()) return typed;
  // With one match, lastIsFolder belongs to it, and a folder gets a trailing '/' so typing can go
  // on inside it.
  if (names.size() == 1) return folderPart + names.front() + (lastIsFolder ? "/" : "");
  return folderPart + sharedBeginning(names);
}

}  // namespace quorel
