#pragma once
// The synthetic objects a surface method is chosen and judged on: varied
// in shape (a hole through it, a concavity, thin parts, flat and curved
// faces side by side, asymmetric) and in paint (the paper's white, the
// ink's black, a cream near the paper, a print like the page's own checker,
// plain without texture, glossy), each casting a shadow on the page.
//
// The set falls in two halves of six. A method and its constants are chosen
// on the tuning half alone; the report half says how well it does on
// objects it was not chosen on. Each half holds every kind of shape and
// paint above.

#include <string_view>
#include <vector>

#include "tools/synth/synth_object.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

namespace synth {

enum class ObjectHalf { Tuning, Report };

struct NamedObject {
  std::string_view name;
  ObjectHalf half;
  ObjectShape shape;
  double shadow;  // the light its shadow takes from the page (RenderSettings::shadow)
};

// Every object of the set, the tuning half first.
const std::vector<NamedObject>& objectSet();

// The object named `name`; raises "synth: no object named ..." otherwise.
const NamedObject& namedObject(std::string_view name);

// A scan of `object` in the default camera look, `frames` frames round the
// page, the object casting its shadow.
SynthScan scanOf(const NamedObject& object, int frames);

}  // namespace synth

}  // namespace quorel
