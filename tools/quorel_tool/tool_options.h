#pragma once
// Options that several quorel-tool commands share, each declared once with
// the rule its value must meet (the rules live beside the settings' types:
// board_size.h, scan_settings.h, model_units.h). A value that breaks its
// rule is a usage error naming the option, the value and the rule.

#include <optional>
#include <string>

#include "detect/board_size.h"
#include "mesh/io/model_units.h"

namespace CLI {
class App;
}

namespace quorel {

// A mistake in the command line found after parsing (two operands that do
// not fit together, say): the tool prints it as it prints CLI11's own, one
// line, and exits 2.
struct UsageError {
  std::string message;
};

// "--board COLSxROWS": the printed board's inner corners.
void addBoardOption(CLI::App& command, BoardSize& board);
// "--cube-size S" (also "--cube"): the reconstruction cube's edge, board cells.
void addCubeSizeOption(CLI::App& command, float& cubeSize);
// "--mesh-thresh T": the Mesher's threshold.
void addMeshThresholdOption(CLI::App& command, std::optional<float>& threshold);
// "--cell-mm MM": the printed cell for the millimetre formats, into `units`
// (which the command gives to its saves and loads).
void addCellMillimetresOption(CLI::App& command, ModelUnits& units);

// The whole word as a float (from_chars: "nan" and "inf" included), or nothing.
std::optional<float> wholeFloat(const std::string& text);

}  // namespace quorel
