// quorel-tool page: the printable page as PDF, SVG or PNG.

#include <ostream>
#include <string>
#include <vector>

#include "app/page/page_files.h"
#include "quorel/error.h"
#include "quorel_tool/command.h"
#include "quorel_tool/tool_numbers.h"

namespace quorel {

namespace {

constexpr const char* kUsage = "usage: quorel-tool page OUT.pdf|OUT.svg|OUT.png [--paper letter|a4] [--dpi N]";

int runPage(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string path;
  Paper paper = Paper::Letter;
  float dpi = static_cast<float>(kPageDpi);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--paper" && hasValue) {
      const auto parsed = paperOfName(args[++i]);
      if (!parsed) raiseError("--paper: '%s' is not letter or a4", args[i].c_str());
      paper = *parsed;
    } else if (args[i] == "--dpi" && hasValue) {
      if (!parsePositive(args[++i], dpi)) raiseError("--dpi: '%s' is not a number", args[i].c_str());
    } else if (path.empty() && !args[i].starts_with("--")) {
      path = args[i];
    } else {
      err << kUsage << "\n";
      return 2;
    }
  }
  if (path.empty() || !pageFormatOf(path)) {
    err << kUsage << "\n";
    return 2;
  }
  writePage(path, paper, dpi);
  releasePageFonts();
  out << path << ": " << paperName(paper) << ", squares of " << kPageSquareMm << " mm\n";
  return 0;
}

const ToolCommandRegistrar kPage{
    {"page", "page OUT.pdf|OUT.svg|OUT.png [--paper letter|a4] [--dpi N]",
     "write the printable checkerboard page (squares of 19.05 mm, a 100 mm scale bar); PNG at 300 dpi unless --dpi",
     runPage}};

}  // namespace

}  // namespace quorel
