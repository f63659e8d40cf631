#pragma once
// Runs the built quorel-tool (or quorel) executable and keeps its exit status and output.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace quorel {

struct ToolRun {
  int status;
  std::string out, err;
};

// Runs the built program at `path` (under the build folder, e.g.
// "tools/quorel-tool") with args (paths from a TempDir: no quoting needed);
// `environment` goes before the command, e.g. "NAME=value " or "env -u NAME ".
inline ToolRun runBuiltProgram(const TempDir& dir, const std::string& path, const std::string& args,
                               const std::string& environment = "") {
  const std::string out = dir.file("stdout.txt"), err = dir.file("stderr.txt");
  const std::string command =
      environment + QUOREL_BINARY_DIR "/" + path + " " + args + " >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readWholeFile(out), readWholeFile(err)};
}

// Runs quorel-tool with args, as runBuiltProgram.
inline ToolRun runTool(const TempDir& dir, const std::string& args, const std::string& environment = "") {
  return runBuiltProgram(dir, "tools/quorel-tool", args, environment);
}

}  // namespace quorel
