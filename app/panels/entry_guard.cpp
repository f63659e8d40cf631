#include "app/panels/entry_guard.h"

#include <exception>
#include <ostream>

namespace quorel {

namespace {
// Keeps `key` on the path while an entry is drawn, also when it raises.
class PathStep {
 public:
  PathStep(std::vector<std::string>& path, std::string_view key) : path_(path) { path_.emplace_back(key); }
  ~PathStep() { path_.pop_back(); }
  PathStep(const PathStep&) = delete;
  PathStep& operator=(const PathStep&) = delete;

 private:
  std::vector<std::string>& path_;
};
}  // namespace

bool EntryGuard::run(std::string_view key, const std::function<void()>& draw) {
  const PathStep step(path_, key);
  try {
    draw();
    return true;
  } catch (const char* message) {
    report(message != nullptr ? message : "");
  } catch (const std::exception& e) {
    report(e.what());
  }
  return false;
}

void EntryGuard::report(const std::string& message) {
  std::string path;
  for (const std::string& key : path_) path.append(path.empty() ? "" : "/").append(key);
  std::string line = message + " (entry \"" + path + "\")";
  // Every frame draws the entry again: it is named the first time only.
  if (!reported_.insert(line).second) return;
  out_ << "\n catch \n" << line << "\n" << std::flush;
}

}  // namespace quorel
