#include "tools/synth/synth_options.h"

#include <charconv>
#include <string_view>

#include "error.h"

namespace synth {
namespace {

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

template <class T>
T parseNumber(const std::string& option, std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty())
    raiseError("option %.60s: '%.60s' is not a number", option.c_str(), std::string(text).c_str());
  return value;
}

// "AxB" or "AxBxC" into doubles.
template <int N>
void parseDimensions(const std::string& option, std::string_view text, double (&out)[N]) {
  for (int i = 0; i < N; ++i) {
    const size_t cut = i + 1 < N ? text.find('x') : text.size();
    if (cut == std::string_view::npos) raiseError("option %.60s wants %d sizes joined by 'x'", option.c_str(), N);
    out[i] = parseNumber<double>(option, text.substr(0, cut));
    text.remove_prefix(i + 1 < N ? cut + 1 : cut);
  }
}

void applyOption(SynthOptions& c, const std::string& name, const std::string& value) {
  auto& s = c.job.scan;
  auto& r = c.job.render;
  if (name == "-frames")
    s.frames = parseNumber<int>(name, value);
  else if (name == "-size") {
    double size[2];
    parseDimensions(name, value, size);
    if (!(size[0] >= 1 && size[0] <= kMaxFrameEdge && size[1] >= 1 && size[1] <= kMaxFrameEdge) ||
        size[0] != static_cast<int>(size[0]) || size[1] != static_cast<int>(size[1]))
      raiseError("option -size: '%.40s' is not a frame size of whole pixels up to %d", value.c_str(), kMaxFrameEdge);
    s.width = static_cast<int>(size[0]), s.height = static_cast<int>(size[1]);
  } else if (name == "-object") {
    if (value == "none")
      c.job.object.kind = ObjectKind::None;
    else if (value == "sphere")
      c.job.object.kind = ObjectKind::Sphere;
    else if (value == "box")
      c.job.object.kind = ObjectKind::Box;
    else
      raiseError("option -object: '%.40s' is not none, sphere or box", value.c_str());
  } else if (name == "-radius")
    c.job.object.radius = parseNumber<double>(name, value);
  else if (name == "-box") {
    double size[3];
    parseDimensions(name, value, size);
    c.job.object.boxSize = Imath::V3d(size[0], size[1], size[2]);
  } else if (name == "-elevation")
    s.elevation = parseNumber<double>(name, value);
  else if (name == "-distance")
    s.distance = parseNumber<double>(name, value);
  else if (name == "-fov")
    s.angle = parseNumber<double>(name, value);
  else if (name == "-lens")
    s.lensFactor = parseNumber<double>(name, value);
  else if (name == "-azimuth")
    s.startAzimuth = parseNumber<double>(name, value);
  else if (name == "-turn")
    s.turn = parseNumber<double>(name, value);
  else if (name == "-jitter")
    s.jitter = parseNumber<double>(name, value);
  else if (name == "-seed")
    s.seed = r.seed = parseNumber<uint64_t>(name, value);
  else if (name == "-supersample")
    r.supersample = parseNumber<int>(name, value);
  else if (name == "-blur")
    r.blurSigma = parseNumber<double>(name, value);
  else if (name == "-noise")
    r.noiseSigma = parseNumber<double>(name, value);
  else if (name == "-gradient")
    r.gradient = parseNumber<double>(name, value);
  else if (name == "-format") {
    if (value == "luma")
      c.format = SampleFormat::Luma;
    else if (value == "yuyv")
      c.format = SampleFormat::Yuyv;
    else
      raiseError("option -format: '%.40s' is not luma or yuyv", value.c_str());
  } else if (name == "-truth")
    c.truth = value;
  else
    raiseError("unknown option '%.60s'", name.c_str());
}

}  // namespace

const char* const kSynthOptionHelp =
    "usage: quorel-tool synth [options] OUT.ns|OUT.y4m\n"
    "  options (defaults in brackets):\n"
    "    -frames N [36]  -size WxH [640x480]  -object none|sphere|box [sphere]\n"
    "    -radius CELLS [2]  -box XxYxZ cells [3x2x2.5]\n"
    "    -elevation DEG [45]  -distance CELLS [20]  -fov DEG [50]  -lens FACTOR [0.5]\n"
    "    -azimuth DEG [0]  -turn DEG [360]  -jitter 0..1 [0]  -seed N [1]\n"
    "    -supersample N [4]  -blur PIXELS [0]  -noise GREY [0]  -gradient G [0]\n"
    "    -format luma|yuyv [yuyv] (frame streams)  -truth FILE [OUT minus .y4m plus .truth.ns]\n";

SynthOptions parseSynthOptions(const std::vector<std::string>& args) {
  SynthOptions c;
  c.job.object.kind = ObjectKind::Sphere;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool option = args[i].size() > 1 && args[i][0] == '-';
    if (option) {
      if (i + 1 == args.size()) raiseError("option %.60s needs a value", args[i].c_str());
      applyOption(c, args[i], args[i + 1]);
      ++i;
    } else if (c.output.empty()) {
      c.output = args[i];
    } else {
      raiseError("more than one output file: '%.60s'", args[i].c_str());
    }
  }
  if (c.output.empty()) raiseError("no output file");
  c.video = endsWith(c.output, ".y4m");
  if (c.video && c.truth.empty()) c.truth = c.output.substr(0, c.output.size() - 4) + ".truth.ns";
  validate(c.job);
  return c;
}

}  // namespace synth
