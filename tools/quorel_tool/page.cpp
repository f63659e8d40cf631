// quorel-tool page: the printable page as PDF, SVG or PNG.

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/page/page_files.h"
#include "quorel_tool/command.h"

namespace quorel {

namespace {

// The page's options; the run writes it once the command line is read.
struct PageOptions {
  // Its suffix chooses the format, and the validator in definePage allows only .pdf, .svg or .png.
  std::string path;
  std::string paper = "letter";
  // Used for PNG output. When --dpi is given it must lie in 10..1200.
  double dpi = kPageDpi;
};

int writePageFile(const PageOptions& options, std::ostream& out) {
  // The --paper validator accepts only names that paperOfName resolves.
  const Paper paper = *paperOfName(options.paper);
  writePage(options.path, paper, options.dpi);
  // Called after writePage, once the file is written.
  releasePageFonts();
  out << options.path << ": " << paperName(paper) << ", squares of " << kPageSquareMm << " mm\n";
  return 0;
}

// The options sit behind a shared_ptr, so CLI11's bound fields and the returned closure share one
// copy after this returns.
CommandRun definePage(CLI::App& command) {
  auto options = std::make_shared<PageOptions>();
  command.add_option("OUT", options->path, "the page's file: .pdf, .svg or .png")
      ->required()
      ->check(CLI::Validator(
          [](const std::string& path) -> std::string {
            return pageFormatOf(path) ? std::string() : "'" + path + "' is not a .pdf, .svg or .png name";
          },
          ""));
  command.add_option("--paper", options->paper, "letter (default) or a4")
      ->check(CLI::Validator(
          [](const std::string& name) -> std::string {
            return paperOfName(name) ? std::string() : "'" + name + "' is not letter or a4";
          },
          ""));
  command.add_option("--dpi", options->dpi, "the PNG's resolution (default 300)")->check(CLI::Range(10.0, 1200.0));
  // The page reports only on the output stream, so the error stream is unused.
  return [options](std::ostream& out, std::ostream&) { return writePageFile(*options, out); };
}

const ToolCommandRegistrar kPage{
    {"page", "page OUT.pdf|OUT.svg|OUT.png [--paper letter|a4] [--dpi N]",
     "write the printable checkerboard page (squares of 19.05 mm, a 100 mm scale bar); PNG at 300 dpi unless --dpi",
     definePage}};

}  // namespace

}  // namespace quorel
