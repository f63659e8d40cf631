/*
 * Builds the fallback configuration tree from constant tables. Each block is a namespace tagged
 * with type "block" whose children are button and slider namespaces. The menu is an array of maps
 * holding a "string" and, for entries that fire, an "event". The cube-size and mesher sliders
 * start from a default-constructed ScanSettings, so they follow the scan's own defaults.
 * kBuiltinConfigBytes describes this exact tree, so it has to be kept in step with any edit to
 * these tables.
 */
#include "app/builtin_config.h"

#include <span>

#include "scan/pipeline/scan_settings.h"

namespace quorel {

namespace {

struct Slider {
  const char* key;
  const char* caption;  // null: the slider has no "cap"
  float min, max, value;
  const char* scale;  // "stype"; null: linear
};

struct MenuEntry {
  const char* text;
  const char* event;  // null: a header
};

// Entries with a null event become header rows that carry only their text; the order here is the
// menu's order.
constexpr MenuEntry kMenu[] = {
    {"File", nullptr},
    {"save mesh", "save3d"},
    {"save mesh intern format", "saveRes"},
    {"save raw intern format", "saveRow"},
    {"make checkbord file", "saveCheck"},
    {"load intern format", "loadRes"},
    {"Quit", "quit"},
    {"help", nullptr},
    {"help", "help"},
};

// The scan's defaults are the built-in configuration's values.
constexpr ScanSettings kScanDefaults{};

constexpr Slider kImageSliders[] = {
    {"cube_size", "Vertex set cube Size", 3.0f, 10.0f, kScanDefaults.cubeSize, nullptr},
    {"image", nullptr, 0.0f, 0.0f, 0.0f, nullptr},
};

constexpr Slider kMeshSliders[] = {
    {"mesh_intes", nullptr, 2.1f, 500000.0f, *kScanDefaults.mesher.intensity, "log"},
    {"mesh_line", nullptr, 10.0f, 512.0f, *kScanDefaults.mesher.lineLength, "log"},
    {"mesh_thresh", nullptr, 120.0f, 800.0f, *kScanDefaults.mesher.threshold, "log"},
};

constexpr Slider kViewSliders[] = {
    {"Scale", nullptr, 0.1f, 40.0f, 3.0f, "log"},
};

// Returns the child just added under root, which addButton and addSliders then fill.
const pnt& addBlock(const pnt& root, const char* name) {
  const pnt& block = root.addNameSpace(name, cNameSpace());
  block.addString("type", "block");
  return block;
}

void addButton(const pnt& block, const char* key, const char* caption) {
  const pnt& button = block.addNameSpace(key, cNameSpace());
  button.addString("type", "button");
  button.addString("cap", caption);
}

// Optional fields are written only when set, so a slider without a caption or scale has no "cap"
// or "stype" key at all.
void addSliders(const pnt& block, std::span<const Slider> sliders) {
  for (const Slider& s : sliders) {
    const pnt& slider = block.addNameSpace(s.key, cNameSpace());
    slider.addString("type", "slider");
    if (s.caption != nullptr) slider.addString("cap", s.caption);
    slider.addFloat("min", s.min);
    slider.addFloat("max", s.max);
    slider.addFloat("value", s.value);
    if (s.scale != nullptr) slider.addString("stype", s.scale);
  }
}

pnt stringMap(const char* text) {
  pnt map = pnt::make(tNameSpace);
  map.addString("string", text);
  return map;
}

}  // namespace

pnt builtinConfig() {
  pnt root = pnt::make(tNameSpace);

  const pnt& capture = addBlock(root, "capture");
  addButton(capture, "Capture", "Start Capture");
  addButton(capture, "Stop", "Stop Capture");

  const pnt& image = addBlock(root, "image");
  addButton(image, "bp", "Make New Cube Data");
  addSliders(image, kImageSliders);

  // The reference is to the array stored under "menu", so the pushes below land in the tree
  // itself.
  cNameSpaceArray& menu = root.addNsa("menu", cNameSpaceArray()).rNsa();
  for (const MenuEntry& entry : kMenu) {
    pnt item = stringMap(entry.text);
    if (entry.event != nullptr) item.addString("event", entry.event);
    menu.push_back(item);
  }

  const pnt& mesh = addBlock(root, "mesh");
  addButton(mesh, "Make", "Make New mesh");
  addSliders(mesh, kMeshSliders);

  const pnt& view = addBlock(root, "view");
  addSliders(view, kViewSliders);
  // The "solid" list starts with a map whose "case" is 0, followed by one "string" map per mode in
  // this order.
  cNameSpaceArray& solid = view.addNsa("solid", cNameSpaceArray()).rNsa();
  pnt firstCase = pnt::make(tNameSpace);
  firstCase.addInt("case", 0);
  solid.push_back(firstCase);
  for (const char* mode : {"Solid", "Wire", "Point"}) solid.push_back(stringMap(mode));

  return root;
}

}  // namespace quorel
