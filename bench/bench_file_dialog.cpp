// One pass of the file dialog (layout, widgets, painting) in a 1280 x 960
// window over a folder of N files: what every mouse move over the dialog
// costs. Needs an X display; without one run it as
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/bench_file_dialog

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/dialog/file_dialog.h"
#include "bench/gpu_context.h"

namespace quorel {

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 960;

GpuContext* context() { return benchGpuContextOfSize(kWidth, kHeight); }

// A fresh folder of `count` empty files, removed with everything in it.
class FolderOfFiles {
 public:
  explicit FolderOfFiles(int count) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw "mkdtemp failed";
    path_ = pattern;
    for (int i = 0; i < count; ++i) std::ofstream(path_ / ("scan" + std::to_string(100000 + i) + ".ns"));
  }
  ~FolderOfFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void BM_FileDialogPass(benchmark::State& state) {
  if (context() == nullptr) {
    state.SkipWithError("needs an X display: run under xvfb-run");
    return;
  }
  const FolderOfFiles folder(static_cast<int>(state.range(0)));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  {
    std::ostringstream out;
    FileDialog dialog(out, [] {});
    dialog.reshape(kWidth, kHeight);
    dialog.drawWidgets();  // the first pass measures
    for (auto _ : state) {
      dialog.drawWidgets();
      glFinish();
    }
  }
  std::filesystem::current_path(before);
}
BENCHMARK(BM_FileDialogPass)->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace quorel
