/*
 * Keeps the process-wide settings in one instance built on first use and fills it from the command
 * line through CmdLine. One option list serves both the real parse and the usage rows, so the two
 * always agree.
 */
#include "app/app_settings.h"

#include <algorithm>

#include "app/cmd_line.h"
#include "quorel/settings.h"

namespace quorel {

namespace {
constexpr int32_t kMaxBorderWidth = 200;
}

AppSettings& appSettings() {
  static AppSettings settings;
  return settings;
}

// Clamped when read, so "-b 500" shows as 200 and "-b -5" as 0, while the stored setting keeps
// what was typed.
int32_t getBorderWidth() { return std::clamp(appSettings().borderWidth, 0, kMaxBorderWidth); }

namespace {
// The options in the order the usage table lists them.
void declareOptions(CmdLine& cmd, AppSettings& s, int32_t& debugLevel) {
  cmd.getParam("-c", s.configPath, " Input File         ", "config.txt");
  cmd.getParam("-o", s.outputPath, " Outfile File         ", "res.obj");
  cmd.getParam("-in", s.inputPath, " Input File         ", "");
  cmd.getParam("-v", debugLevel, "debug log", 0);
  cmd.getParam("-b", s.borderWidth, "border width pixels", 20);
}
}  // namespace

bool parseCommandLine(int argc, const char* const* argv, std::ostream& err) {
  CmdLine cmd(argc, argv);
  AppSettings& s = appSettings();
  int32_t debugLevel = 0;
  declareOptions(cmd, s, debugLevel);
  // The debug level is applied before the check, so it takes effect even on a bad command line.
  setDebugLevel(debugLevel);
  if (cmd.good()) return true;
  cmd.printUsage(err);
  return false;
}

std::vector<std::string> commandLineOptionRows() {
  const char* const programName[] = {"quorel"};
  CmdLine cmd(1, programName);
  // A scratch copy keeps the real settings untouched; with no arguments, each option only records
  // its row.
  AppSettings scratch;
  int32_t debugLevel = 0;
  declareOptions(cmd, scratch, debugLevel);
  return cmd.usage;
}

}  // namespace quorel
