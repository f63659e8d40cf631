// quorel-tool render: draws a model file (or the textured sample sphere)
// the way the window shows it after a load, and saves the picture as PNG.

#include <GL/gl.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "app/scene/display_frame.h"
#include "app/scene/scene.h"
#include "app/scene/show_model_file.h"
#include "quorel/atomic_file.h"
#include "quorel/diag.h"
#include "quorel/glut_window.h"
#include "quorel/gpu_readback.h"
#include "quorel/gpu_util.h"
#include "quorel/handles.h"
#include "quorel/settings.h"
#include "quorel_tool/command.h"
#include "quorel_tool/tool_gpu.h"
#include "quorel_tool/tool_options.h"
#include "tools/model_samples/sample_view.h"
#include "tools/model_samples/textured_sphere.h"

namespace quorel {

namespace {

// The flag's own spelling is stored in o.model to stand for the sphere, and runRender compares
// against it.
constexpr const char* kSampleSphere = "--sample-sphere";
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
// Each side of --size must lie in kMinSide..kMaxSide pixels.
constexpr int kMinSide = 16;
constexpr int kMaxSide = 4096;

struct RenderOptions {
  std::string model, out;
  int width = kDefaultWidth, height = kDefaultHeight;
  SceneSettings scene;
};

// The operands: MODEL OUT, or OUT alone with --sample-sphere.
void takeFiles(RenderOptions& o, const std::vector<std::string>& files, bool sampleSphere) {
  // Example: "a.obj out.png --sample-sphere" gives two files with the flag set, which raises a
  // UsageError.
  if (files.size() != (sampleSphere ? 1u : 2u))
    throw UsageError{sampleSphere ? "--sample-sphere takes the place of MODEL: give OUT alone"
                                  : "MODEL and OUT are required"};
  o.model = sampleSphere ? kSampleSphere : files[0];
  // OUT is the last file in both forms.
  o.out = files.back();
}

// Order: check OUT, open the GL context, size the window to the picture, draw one frame, and read
// the pixels back before saving.
int runRender(RenderOptions& o, std::ostream& out) {
  checkSaveTarget(o.out);    // before the GL set-up and the model's load
  std::ostringstream trace;  // loading and drawing trace lines
  DiagRedirect quiet(trace);
  const ToolGpu gpuSession;
  GpuContext* gpu = initGPU(std::make_unique<GlutWindow>());
  dynamic_cast<GlutWindow*>(gpu->window())->resize(o.width, o.height);
  setViewScale(1.0f);
  {
    MeshView view;
    view.minTriangles = 0;
    if (o.model == kSampleSphere) {
      const float origin[3] = {0, 0, 0};
      view.showModel(texturedSphere(48, 64, 20.0f, origin, 512));
    } else {
      showModelFile(view, o.model.c_str(), ModelUnits{});
    }
    o.scene.width = o.width;
    o.scene.height = o.height;
    // Starts from the same rotation a load gives in the window.
    std::copy_n(kLoadedModelRotation, 4, o.scene.transform.rotation);
    // Centres the scene on the view's centre, so the model sits in the middle of the picture.
    o.scene.centre = {view.center[0], view.center[1], view.center[2]};
    Scene scene(view);
    // Only the drawing callback is given; the other two are empty.
    displayFrame(o.width, o.height, {[&] { scene.drawScene(o.scene, {}); }, {}, {}});
    // Three channels per pixel. The rows come back bottom-up from GL, and saveBottomUpPng takes
    // them that way.
    saveBottomUpPng(o.out, o.width, o.height, 3, readFramebufferRgb(o.width, o.height));
  }
  out << o.out << ": " << o.width << " x " << o.height << "\n";
  return 0;
}

CommandRun defineRender(CLI::App& command) {
  // Keeps the raw command-line values apart from RenderOptions until the run checks them.
  struct Parsed {
    RenderOptions options;
    std::vector<std::string> files;
    bool sampleSphere = false;
    // Overwritten only when --size gives its two values.
    std::vector<int> size{kDefaultWidth, kDefaultHeight};
  };
  auto p = std::make_shared<Parsed>();
  command.add_option("FILES", p->files, "MODEL OUT.png, or OUT.png alone with --sample-sphere")->required();
  command.add_flag("--sample-sphere", p->sampleSphere, "draw the textured sample sphere instead of a model file");
  command.add_option("--size", p->size, "the picture's width and height, pixels")
      ->expected(2)
      ->check(CLI::Range(kMinSide, kMaxSide));
  // --wire and --points write the same field.
  command.add_flag_callback(
      "--wire", [p] { p->options.scene.polygonMode = kWire; }, "draw the wire frame");
  command.add_flag_callback(
      "--points", [p] { p->options.scene.polygonMode = kPoints; }, "draw the points");
  command.add_flag("--anaglyph", p->options.scene.anaglyph, "draw the red/cyan anaglyph");
  // The operands are checked here rather than by CLI11, because FILES takes one or two words
  // depending on --sample-sphere.
  return [p](std::ostream& out, std::ostream&) {
    takeFiles(p->options, p->files, p->sampleSphere);
    p->options.width = p->size[0];
    p->options.height = p->size[1];
    return runRender(p->options, out);
  };
}

const ToolCommandRegistrar kRender{
    {"render", "render MODEL|--sample-sphere OUT.png [--size W H] [--wire|--points] [--anaglyph]",
     "draw a model as the window shows it after a load and save a PNG (needs an X display)", defineRender}};

}  // namespace

}  // namespace quorel
