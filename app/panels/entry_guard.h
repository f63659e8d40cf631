#pragma once
// Configuration entries that cannot be drawn (a widget without "type", a
// list box without items, a value of the wrong type): each is skipped and
// named once, so that one malformed entry never blanks the window.

#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

class EntryGuard {
 public:
  // Reports go to `out`, which must outlive the guard.
  explicit EntryGuard(std::ostream& out) : out_(out) {}

  // Runs `draw` for the entry `key` of the entries run so far (a block's
  // children are named under the block: "image/broken"). A message it raises
  // (a C string, or a std::exception's what()) is written to `out` once per
  // entry and message, as "\n catch \n", the message, " (entry \"PATH\")"
  // and a newline. Answers whether `draw` went through. `draw` must raise
  // before it draws anything, so that nothing is left half drawn.
  bool run(std::string_view key, const std::function<void()>& draw);

 private:
  void report(const std::string& message);

  std::ostream& out_;
  std::vector<std::string> path_;  // the entries being drawn, outermost first
  std::set<std::string> reported_;
};

}  // namespace quorel
