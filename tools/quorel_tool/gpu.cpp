// quorel-tool gpu: opens the GL context as the program does and reports the
// driver and which texture types render, so a machine can be checked before
// a scan. Fails when a type the scan needs does not render.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "quorel/diag.h"
#include "quorel/glut_window.h"
#include "quorel/gpu_survey.h"
#include "quorel/gpu_util.h"
#include "quorel/handles.h"
#include "quorel/texture.h"
#include "quorel_tool/command.h"
#include "quorel_tool/tool_gpu.h"

namespace quorel {

namespace {

// Frames (8), float images and the volume (2), the model texture (6).
constexpr std::array<int32_t, 3> kTypesTheScanNeeds{kTexU1x16, kTexF1x32, kTexF4x32};

int runGpu(std::ostream& out, std::ostream& err) {
  std::ostringstream trace;  // the context's own trace lines and GL reports
  DiagRedirect quiet(trace);
  const ToolGpu gpuSession;
  initGPU(std::make_unique<GlutWindow>());
  out << describeDriver() << "\n";
  int missing = 0;
  for (const TextureTypeSupport& support : surveyTextureTypes()) {
    out << "type " << std::setw(2) << support.type << ": " << (support.renders ? "renders" : support.error) << "\n";
    const bool needed =
        std::find(kTypesTheScanNeeds.begin(), kTypesTheScanNeeds.end(), support.type) != kTypesTheScanNeeds.end();
    if (needed && !support.renders) ++missing;
  }
  if (missing > 0) {
    err << "quorel-tool gpu: " << missing << " texture type(s) the scan needs do not render\n";
    return 1;
  }
  return 0;
}

CommandRun defineGpu(CLI::App&) { return runGpu; }

const ToolCommandRegistrar kGpu{
    {"gpu", "gpu", "report the OpenGL driver and which texture types render (needs an X display)", defineGpu}};

}  // namespace

}  // namespace quorel
