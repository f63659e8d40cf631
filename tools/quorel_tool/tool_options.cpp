/*
 * Registers the shared options on a CLI11 command, each with a check that runs the same parse its
 * setter runs. CLI11 runs the check before the setter, so the setters can take the parse result
 * without testing it. Messages keep one shape: the word in quotes, then the rule text taken from
 * the settings' headers.
 */
#include "quorel_tool/tool_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <string_view>

#include "mesh/io/model_units.h"
#include "scan/pipeline/scan_settings.h"

namespace quorel {

namespace {

// A check that the word is a float `valid` accepts; the message quotes the
// word and names the rule.
CLI::Validator floatRule(bool (*valid)(float), const char* rule) {
  // CLI11 reads an empty returned string as a pass and any other string as the error. For example,
  // "--cube-size abc" fails wholeFloat and gives "'abc' is not " followed by the rule.
  return CLI::Validator(
      [valid, rule](const std::string& text) -> std::string {
        const std::optional<float> value = wholeFloat(text);
        if (value && valid(*value)) return {};
        return "'" + text + "' is not " + rule;
      },
      "");
}

}  // namespace

std::optional<float> wholeFloat(const std::string& text) {
  float value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // A word with characters after the number, such as "2.5mm", leaves stop short of end, so it
  // gives nothing rather than 2.5.
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

// The setter dereferences parseBoardSize unchecked because the check below has already accepted
// the same word.
void addBoardOption(CLI::App& command, BoardSize& board) {
  command
      .add_option_function<std::string>(
          "--board", [&board](const std::string& text) { board = *parseBoardSize(text); },
          "the printed board's inner corners, in either order (default " + boardSizeText(BoardSize{}) + ")")
      ->check(CLI::Validator(
          [](const std::string& text) -> std::string {
            if (parseBoardSize(text)) return {};
            return "'" + text + "' is no board: " + kBoardSizeRule;
          },
          ""))
      ->type_name("COLSxROWS");
}

// The option is bound straight to cubeSize, so the help text's default is whatever cubeSize holds
// when the option is added.
void addCubeSizeOption(CLI::App& command, float& cubeSize) {
  command
      .add_option("--cube-size,--cube", cubeSize,
                  "the reconstruction cube's edge, board cells (default " + CLI::detail::to_string(cubeSize) + ")")
      ->check(floatRule(validCubeSize, kCubeSizeRule))
      ->type_name("S");
}

// The help shows the caller's preset threshold if there is one; otherwise it names the Mesher's
// own default. The setter stores the float only after floatRule has passed it.
void addMeshThresholdOption(CLI::App& command, std::optional<float>& threshold) {
  command
      .add_option_function<std::string>(
          "--mesh-thresh", [&threshold](const std::string& text) { threshold = *wholeFloat(text); },
          "the Mesher's threshold on volume samples (default " +
              (threshold ? CLI::detail::to_string(*threshold) : std::string("the Mesher's")) + ")")
      ->check(floatRule(validMeshThreshold, kMeshThresholdRule))
      ->type_name("T");
}

void addCellMillimetresOption(CLI::App& command, ModelUnits& units) {
  command
      .add_option_function<std::string>(
          "--cell-mm", [&units](const std::string& text) { units = checkedModelUnits(parseCellMillimetres(text)); },
          "the printed cell for the millimetre formats (default 19.05)")
      ->check(CLI::Validator(
          [](const std::string& text) -> std::string {
            // parseCellMillimetres reports a broken rule by throwing a C string, which the check
            // turns into CLI11's message.
            try {
              parseCellMillimetres(text);
              return {};
            } catch (const char* message) {
              // The option's name stands before the message already.
              const std::string_view text(message), named("--cell-mm: ");
              // CLI11 already puts the option's name first, so a leading "--cell-mm: " is cut to
              // keep it from appearing twice: "--cell-mm: X" becomes "X".
              return std::string(text.starts_with(named) ? text.substr(named.size()) : text);
            }
          },
          ""))
      ->type_name("MM");
}

}  // namespace quorel
