#pragma once
// Parses declaration text in memory and keeps everything a test looks at:
// the return code, whether the block was complete, the root, and what went
// to diag() and to standard error.

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "quorel/decl_parser.h"
#include "quorel/diag.h"
#include "quorel/tree.h"

namespace quorel {

struct DeclOutcome {
  int status = -1;
  bool complete = false;
  pnt root;
  std::string out;  // diag()
  std::string err;  // standard error

  // The root's tree dump (without prefix).
  std::string dump() const {
    std::ostringstream text;
    DiagRedirect redirect(text);
    root.dump("");
    return text.str();
  }
};

// Redirects std::cerr for its lifetime.
class StderrCapture {
 public:
  explicit StderrCapture(std::ostream& target) : previous_(std::cerr.rdbuf(target.rdbuf())) {}
  ~StderrCapture() { std::cerr.rdbuf(previous_); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

 private:
  std::streambuf* previous_;
};

inline DeclOutcome parseDecl(const std::string& text) {
  DeclOutcome r;
  std::ostringstream out, err;
  {
    DiagRedirect toOut(out);
    StderrCapture toErr(err);
    DeclParser parser(std::make_unique<std::istringstream>(text));
    r.status = parser.parse(r.root);
    r.complete = parser.complete();
  }
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace quorel
