#pragma once
// The application's process-wide settings, set once from the command line.
// (The debug level and the configuration root live in core: settings.h.)

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace quorel {

struct AppSettings {
  std::string configPath = "config.txt";  // "-c"
  std::string outputPath = "res.obj";     // "-o"; the file dialog replaces it before any file action
  std::string inputPath;                  // "-in"; loaded at start when set
  int32_t borderWidth = 20;               // "-b"; inset of the widget frame in pixels
};

AppSettings& appSettings();

// borderWidth limited to what a 1280 x 960 window can show (0..200 px).
int32_t getBorderWidth();

// Declares the options, sets the settings (and the debug level) and returns
// true; on a bad command line writes the usage table to `err` and returns
// false.
bool parseCommandLine(int argc, const char* const* argv, std::ostream& err);

// The usage table's rows: option, type, comment and default, padded.
std::vector<std::string> commandLineOptionRows();

}  // namespace quorel
