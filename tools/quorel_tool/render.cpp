// quorel-tool render: draws a model file (or the textured sample sphere)
// the way the window shows it after a load, and saves the picture as PNG.

#include <GL/gl.h>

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
#include "quorel/error.h"
#include "quorel/glut_window.h"
#include "quorel/gpu_readback.h"
#include "quorel/gpu_util.h"
#include "quorel/handles.h"
#include "quorel/settings.h"
#include "quorel_tool/command.h"
#include "quorel_tool/tool_gpu.h"
#include "tools/model_samples/sample_view.h"
#include "tools/model_samples/textured_sphere.h"

namespace quorel {

namespace {

constexpr const char* kSampleSphere = "--sample-sphere";
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
constexpr int kMaxSide = 4096;

struct RenderOptions {
  std::string model, out;
  int width = kDefaultWidth, height = kDefaultHeight;
  SceneSettings scene;
};

int sideFrom(const std::string& text) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (...) {
    used = 0;
  }
  if (used != text.size() || value < 16 || value > kMaxSide) raiseError("bad image size \"%s\"", text.c_str());
  return value;
}

RenderOptions parse(const std::vector<std::string>& args) {
  RenderOptions o;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--wire") {
      o.scene.polygonMode = kWire;
    } else if (args[i] == "--points") {
      o.scene.polygonMode = kPoints;
    } else if (args[i] == "--anaglyph") {
      o.scene.anaglyph = true;
    } else if (args[i] == "--size" && i + 2 < args.size()) {
      o.width = sideFrom(args[++i]);
      o.height = sideFrom(args[++i]);
    } else {
      words.push_back(args[i]);
    }
  }
  if (words.size() != 2) raiseError("usage: quorel-tool render MODEL|--sample-sphere OUT.png [options]");
  o.model = words[0];
  o.out = words[1];
  return o;
}

int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
  RenderOptions o = parse(args);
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
      showModelFile(view, o.model.c_str());
    }
    o.scene.width = o.width;
    o.scene.height = o.height;
    std::copy_n(kLoadedModelRotation, 4, o.scene.transform.rotation);
    o.scene.centre = {view.center[0], view.center[1], view.center[2]};
    Scene scene(view);
    displayFrame(o.width, o.height, {[&] { scene.drawScene(o.scene, {}); }, {}, {}});
    saveBottomUpPng(o.out, o.width, o.height, 3, readFramebufferRgb(o.width, o.height));
  }
  out << o.out << ": " << o.width << " x " << o.height << "\n";
  return 0;
}

const ToolCommandRegistrar kRender{
    {"render", "render MODEL|--sample-sphere OUT.png [--size W H] [--wire|--points] [--anaglyph]",
     "draw a model as the window shows it after a load and save a PNG (needs an X display)", runRender}};

}  // namespace

}  // namespace quorel
