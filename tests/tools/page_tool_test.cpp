// quorel-tool page: the paper and the format the command line asks for,
// and a clear word on wrong usage without a file left behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"
#include "tests/tools/run_tool.h"

namespace quorel {

namespace {

struct PageRun {
  const char* name;
  const char* args;  // after "page OUT"
  const char* out;   // the file name
  int status;
  const char* said;  // in standard output (status 0) or standard error
};

class PageTool : public ::testing::TestWithParam<PageRun> {};

TEST_P(PageTool, WritesThePaperAskedForOrSaysWhatIsWrong) {
  const PageRun& c = GetParam();
  const TempDir dir;
  const ToolRun run = runTool(dir, std::string("page ") + dir.file(c.out) + " " + c.args);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.said), std::string::npos) << run.out << run.err;
  EXPECT_EQ(std::filesystem::exists(dir.file(c.out)), c.status == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, PageTool,
    ::testing::Values(PageRun{"LetterPdf", "", "page.pdf", 0, "Letter"},
                      PageRun{"A4Svg", "--paper a4", "page.svg", 0, "A4"},
                      PageRun{"A4PngAt72Dpi", "--paper A4 --dpi 72", "page.PNG", 0, "A4"},
                      PageRun{"UnknownPaper", "--paper legal", "page.pdf", 2, "'legal' is not letter or a4"},
                      PageRun{"DpiOutOfRange", "--dpi 5", "page.png", 2, "--dpi"},
                      PageRun{"DpiNotANumber", "--dpi x", "page.png", 2, "--dpi"},
                      PageRun{"UnknownSuffix", "", "page.doc", 2, "is not a .pdf, .svg or .png name"},
                      PageRun{"TwoOutputs", "extra.pdf", "page.pdf", 2, "usage: quorel-tool page"}),
    [](const ::testing::TestParamInfo<PageRun>& info) { return std::string(info.param.name); });

// The paper's size as a PDF reader reports it.
TEST(PageTool, ThePdfIsOfThePaperItNames) {
  const TempDir dir;
  for (const auto& [paper, size] : {std::pair("letter", "612 x 792 pts (letter)"),
                                    std::pair("a4", "595.276 x 841.89 pts (A4)")}) {
    ASSERT_EQ(runTool(dir, std::string("page ") + dir.file("p.pdf") + " --paper " + paper).status, 0);
    const std::string info = dir.file("info.txt");
    ASSERT_EQ(std::system(("pdfinfo " + dir.file("p.pdf") + " >" + info).c_str()), 0);
    EXPECT_NE(readWholeFile(info).find(size), std::string::npos) << readWholeFile(info);
  }
}

}  // namespace

}  // namespace quorel
