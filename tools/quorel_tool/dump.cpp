// quorel-tool dump FILE: prints every intern record of FILE (a saved tree or
// a frame stream of several records) with the system's tree dump.

#include <ostream>
#include <string>
#include <vector>

#include "bio.h"
#include "diag.h"
#include "quorel_tool/command.h"
#include "tree.h"

namespace {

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

int runDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: quorel-tool dump FILE\n";
    return 2;
  }
  dumpInternFile(args[0], out);
  return 0;
}

const ToolCommandRegistrar kDump{
    {"dump", "dump FILE", "print every intern record of FILE (a saved tree or a frame stream)", runDump}};

}  // namespace
