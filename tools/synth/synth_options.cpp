/*
 * Turns the tool's argument list into a SynthOptions. parseSynthOptions walks the words: a word
 * starting with a dash is an option name and takes the next word as its value, and applyOption
 * looks that pair up. applyOption checks the double and int field tables first, then a chain of
 * special cases for sizes, the board, the box, the seed and the word-valued options. The single
 * other word is the output file, and its ".y4m" ending chooses video and a default truth path.
 * Range checks on the whole job run only once, after every option has been set, so a later repeat
 * of an option simply overwrites the earlier value.
 */
#include "tools/synth/synth_options.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

#include "quorel/error.h"

namespace quorel {

namespace synth {
namespace {

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The text must be a number from its first character to its last. For example, "3x" and "" are
// rejected, "2.5" fails as an int because parsing stops at the '.', and "-1" fails as uint64_t.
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
  // Every part but the last ends at the next 'x', and the last part takes the rest. With N = 2,
  // "640x480" gives "640" and then "480". With N = 2, "1x2x3" leaves "2x3" as the last part, which
  // fails as a number.
  for (int i = 0; i < N; ++i) {
    const size_t cut = i + 1 < N ? text.find('x') : text.size();
    if (cut == std::string_view::npos) raiseError("option %.60s wants %d sizes joined by 'x'", option.c_str(), N);
    out[i] = parseNumber<double>(option, text.substr(0, cut));
    text.remove_prefix(i + 1 < N ? cut + 1 : cut);
  }
}

using DoubleField = double& (*)(SynthOptions&);
using IntField = int& (*)(SynthOptions&);

// Each entry maps an option name to an accessor that returns a reference to its field, and
// applyOption assigns through that reference. No range is checked here; validate checks the ranges
// after parsing.
const std::pair<std::string_view, DoubleField> kDoubleOptions[] = {
    {"-radius", [](SynthOptions& o) -> double& { return o.job.object.radius; }},
    {"-elevation", [](SynthOptions& o) -> double& { return o.job.scan.elevation; }},
    {"-distance", [](SynthOptions& o) -> double& { return o.job.scan.distance; }},
    {"-fov", [](SynthOptions& o) -> double& { return o.job.scan.angle; }},
    {"-lens", [](SynthOptions& o) -> double& { return o.job.scan.lensFactor; }},
    {"-barrel", [](SynthOptions& o) -> double& { return o.job.scan.barrel; }},
    {"-aim-offset", [](SynthOptions& o) -> double& { return o.job.scan.aimOffset; }},
    {"-azimuth", [](SynthOptions& o) -> double& { return o.job.scan.startAzimuth; }},
    {"-turn", [](SynthOptions& o) -> double& { return o.job.scan.turn; }},
    {"-jitter", [](SynthOptions& o) -> double& { return o.job.scan.jitter; }},
    {"-blur", [](SynthOptions& o) -> double& { return o.job.render.blurSigma; }},
    {"-noise", [](SynthOptions& o) -> double& { return o.job.render.noiseSigma; }},
    {"-gradient", [](SynthOptions& o) -> double& { return o.job.render.gradient; }},
    {"-exposure", [](SynthOptions& o) -> double& { return o.job.render.exposure; }},
    {"-motion", [](SynthOptions& o) -> double& { return o.job.render.motionBlur; }},
    {"-motion-angle", [](SynthOptions& o) -> double& { return o.job.render.motionAngle; }},
    {"-shadow", [](SynthOptions& o) -> double& { return o.job.render.shadow; }},
};

const std::pair<std::string_view, IntField> kIntOptions[] = {
    {"-frames", [](SynthOptions& o) -> int& { return o.job.scan.frames; }},
    {"-supersample", [](SynthOptions& o) -> int& { return o.job.render.supersample; }},
    {"-jpeg", [](SynthOptions& o) -> int& { return o.job.render.jpegQuality; }},
};

// Parts is not among these words, so the command line cannot choose it.
const std::pair<std::string_view, ObjectKind> kObjects[] = {
    {"none", ObjectKind::None}, {"sphere", ObjectKind::Sphere}, {"box", ObjectKind::Box},
    {"vase", ObjectKind::Vase}, {"bowl", ObjectKind::Bowl}};
const std::pair<std::string_view, Look> kLooks[] = {{"camera", Look::Camera}, {"ideal", Look::Ideal}};
const std::pair<std::string_view, SampleFormat> kFormats[] = {{"luma", SampleFormat::Luma},
                                                              {"yuyv", SampleFormat::Yuyv}};

// Bounds a count before it becomes an int; validateSettings holds the real limits.
constexpr double kMaxBoardCount = 1000;

// The match is exact and case-sensitive: "Sphere" is not one of the words.
template <class T, std::size_t N>
T pickWord(const std::string& option, const std::string& value, const std::pair<std::string_view, T> (&words)[N]) {
  for (const auto& [word, result] : words)
    if (value == word) return result;
  raiseError("option %.60s: '%.40s' is not one of its words", option.c_str(), value.c_str());
}

// An unknown name falls through both tables and every special case to the final raiseError.
void applyOption(SynthOptions& o, const std::string& name, const std::string& value) {
  for (const auto& [option, field] : kDoubleOptions)
    if (name == option) return void(field(o) = parseNumber<double>(name, value));
  for (const auto& [option, field] : kIntOptions)
    if (name == option) return void(field(o) = parseNumber<int>(name, value));
  if (name == "-size") {
    double size[2];
    parseDimensions(name, value, size);
    // Each edge must be a whole number from 1 to kMaxFrameEdge. For example, "640.5x480" fails,
    // and a NaN fails every comparison, so it is rejected too.
    for (const double edge : size)
      if (!(edge >= 1 && edge <= kMaxFrameEdge && edge == std::floor(edge)))
        raiseError("option -size: '%.40s' is not a frame size of whole pixels up to %d", value.c_str(), kMaxFrameEdge);
    o.job.scan.width = static_cast<int>(size[0]);
    o.job.scan.height = static_cast<int>(size[1]);
  } else if (name == "-board") {
    // Columns along the page's x axis, rows along y, as given: the renderer
    // checks the counts (validateSettings).
    double counts[2];
    parseDimensions(name, value, counts);
    // This only keeps the count within int. For example, "2x7" passes here, and validateSettings
    // (called through validate) then rejects it for being under 3 corners.
    for (const double count : counts)
      if (!(count >= 0 && count <= kMaxBoardCount && count == std::floor(count)))
        raiseError("option -board: '%.40s' is not two whole corner counts", value.c_str());
    o.job.render.board = {static_cast<int>(counts[0]), static_cast<int>(counts[1])};
  } else if (name == "-box") {
    double size[3];
    parseDimensions(name, value, size);
    // The box extents are not checked here; validateShape checks them through validate.
    o.job.object.boxSize = Imath::V3d(size[0], size[1], size[2]);
  } else if (name == "-seed") {
    // One value seeds both the scan's jitter and the render's noise.
    o.job.scan.seed = o.job.render.seed = parseNumber<uint64_t>(name, value);
  } else if (name == "-object") {
    o.job.object.kind = pickWord(name, value, kObjects);
  } else if (name == "-look") {
    o.job.render.look = pickWord(name, value, kLooks);
  } else if (name == "-format") {
    o.format = pickWord(name, value, kFormats);
  } else if (name == "-truth") {
    o.truth = value;
  } else {
    raiseError("unknown option '%.60s'", name.c_str());
  }
}

}  // namespace

const char* const kSynthOptionHelp =
    "Each option takes one value (defaults in brackets); one dash serves too (-frames 36):\n"
    "  --frames N [36]  --size WxH [640x480]  --object none|sphere|box|vase|bowl [sphere]\n"
    "  --radius CELLS [2]  --box XxYxZ cells [3x2x2.5]\n"
    "  --elevation DEG [45]  --distance CELLS [20]  --fov DEG [50]  --lens FACTOR [0.5]\n"
    "  --azimuth DEG [0]  --turn DEG [360]  --jitter 0..1 [0]  --seed N [1]\n"
    "  --barrel B [0] (a wide-angle lens's barrel, -0.5..0; -0.3: strong)\n"
    "  --aim-offset CELLS [0] (the camera looks this far past the page centre, turning frame by frame)\n"
    "  --supersample N [4]  --look camera|ideal [camera] (ideal: full-range levels, no falloff)\n"
    "  --exposure E [1] (camera look; 0.5: dim)  --blur PIXELS [0] (defocus sigma)  --noise GREY [0]\n"
    "  --motion PIXELS [0]  --motion-angle DEG [0]  --jpeg QUALITY [0: none]  --gradient G [0]\n"
    "  --shadow S [0] (the object's shadow on the page, S the light it takes away, 0..1)\n"
    "  --board COLSxROWS [12x7] (inner corners printed: COLS along the page's long side, 3..20 each)\n"
    "  --format luma|yuyv [yuyv] (frame streams)  --truth FILE [OUT minus .y4m plus .truth.ns]\n";

// The list must match the names applyOption accepts: the two tables plus the eight special cases
// in its chain.
std::vector<std::string> synthOptionNames() {
  std::vector<std::string> names;
  for (const auto& option : kDoubleOptions) names.emplace_back(option.first);
  for (const auto& option : kIntOptions) names.emplace_back(option.first);
  for (const char* name : {"-size", "-board", "-box", "-seed", "-object", "-look", "-format", "-truth"})
    names.emplace_back(name);
  return names;
}

SynthOptions parseSynthOptions(const std::vector<std::string>& args) {
  SynthOptions c;
  // Replaces ObjectShape's default of None, so a scan shows a sphere unless -object says
  // otherwise.
  c.job.object.kind = ObjectKind::Sphere;
  for (size_t i = 0; i < args.size(); ++i) {
    // A lone "-" has size 1, so it counts as the output file, not as an option.
    const bool option = args[i].size() > 1 && args[i][0] == '-';
    if (option) {
      if (i + 1 == args.size()) raiseError("option %.60s needs a value", args[i].c_str());
      // The value is taken whatever it starts with, so "-azimuth -30" reads -30 as the value and
      // not as an option.
      applyOption(c, args[i], args[i + 1]);
      ++i;
    } else if (c.output.empty()) {
      c.output = args[i];
    } else {
      raiseError("more than one output file: '%.60s'", args[i].c_str());
    }
  }
  if (c.output.empty()) raiseError("no output file");
  // For example, "scan.y4m" makes video and, with no -truth, the truth path "scan.truth.ns". A
  // -truth value is kept as given.
  c.video = endsWith(c.output, ".y4m");
  if (c.video && c.truth.empty()) c.truth = c.output.substr(0, c.output.size() - 4) + ".truth.ns";
  // Checks the finished job: the scan, the shape and the render settings.
  validate(c.job);
  return c;
}

}  // namespace synth

}  // namespace quorel
