// quorel-tool dump FILE: prints every intern record of FILE (a saved tree or
// a frame stream of several records), or the tree of a declaration-language
// file, with the system's tree dump.

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "quorel/bio.h"
#include "quorel/decl_parser.h"
#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/tree.h"
#include "quorel_tool/command.h"

namespace quorel {

namespace {

// An intern record starts with its 8-byte size, which always holds a zero
// byte; declaration text holds none. An empty or unreadable file counts as
// intern, whose reader reports it.
bool isDeclarationText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[8];
  in.read(head, sizeof head);
  const std::streamsize n = in.gcount();
  if (n == 0) return false;
  for (std::streamsize i = 0; i < n; ++i) {
    if (head[i] == '\0') return false;
  }
  return true;
}

// Each record gets a head line "== record I (N bytes)" and then its dump.
// An empty file has no record and fails like any other truncated file.
void dumpInternFile(const std::string& path, std::ostream& out) {
  BIOfs in(path, false);
  DiagRedirect toOut(out);
  int index = 0;
  do {
    const int64_t before = in.remaining();
    pnt record;
    record.read(in);
    out << "== record " << index++;
    if (before >= 0) out << " (" << before - in.remaining() << " bytes)";
    out << "\n";
    record.dump("");
  } while (in.remaining() > 0);
}

// The parser's own messages go to diag() and standard error like anywhere
// else; the tree is printed only when the whole block was read.
void dumpDeclarationFile(const std::string& path, std::ostream& out) {
  const pnt tree = readDeclFile(path);
  DiagRedirect toOut(out);
  tree.dump("");
}

// The first bytes decide how the file is read, and then it is read again
// from its start: a pipe or a device cannot be.
int dumpFile(const std::string& path, std::ostream& out) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    raiseError("%s: not a regular file (a seekable file is needed)", path.c_str());
  }
  if (isDeclarationText(path)) {
    dumpDeclarationFile(path, out);
  } else {
    dumpInternFile(path, out);
  }
  return 0;
}

CommandRun defineDump(CLI::App& command) {
  auto path = std::make_shared<std::string>();
  command.add_option("FILE", *path, "an intern file or a declaration-language file")->required();
  return [path](std::ostream& out, std::ostream&) { return dumpFile(*path, out); };
}

const ToolCommandRegistrar kDump{{"dump", "dump FILE",
                                  "print every intern record of FILE (a saved tree or a frame stream), or the tree "
                                  "of a declaration-language file",
                                  defineDump}};

}  // namespace

}  // namespace quorel
