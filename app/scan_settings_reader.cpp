/*
 * Reads each scan setting from the tree as "block"/"key"/"value", checks it, and fills a
 * ScanSettings that starts at its defaults. Every problem goes through reportOnce, so a reader
 * that reads several times names each distinct message only once.
 */
#include "app/scan_settings_reader.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "detect/board_size.h"
#include "quorel/diag.h"
#include "quorel/type_codes.h"

namespace quorel {

namespace {

// Upper bound for "mesh_iters": a larger finite count is clamped to 1000 passes and a negative one
// to 0.
constexpr float kMostHullPasses = 1000.0f;

// Two whole counts of a board, or nothing.
std::optional<BoardSize> boardOf(std::optional<float> columns, std::optional<float> rows) {
  const auto whole = [](std::optional<float> v) {
    // Accepts only finite whole numbers no larger than kMaxBoardSide in magnitude, so the int
    // casts below stay in range; 9.5 or NaN gives nothing, and whether the counts, signs included,
    // make a board is left to boardOfCounts.
    return v && std::isfinite(*v) && *v == std::trunc(*v) && std::fabs(*v) <= kMaxBoardSide;
  };
  // A missing half fails here too, so a configuration with only one of the two keys is reported as
  // no board.
  if (!whole(columns) || !whole(rows)) return std::nullopt;
  return boardOfCounts(static_cast<int>(*columns), static_cast<int>(*rows));
}

}  // namespace

void ScanSettingsReader::reportOnce(const std::string& text) {
  // insert's second is false for a text already in the set, so a repeated message is silent.
  if (reported_.insert(text).second) diag() << text << "\n";
}

std::optional<float> ScanSettingsReader::value(const pnt& root, const char* block, const char* key,
                                               bool reportMissing) {
  // The quoted path named in every message, e.g. "image"/"cube_size"/"value".
  const std::string path = std::string("\"") + block + "\"/\"" + key + "\"/\"value\"";
  pnt map, widget, entry;
  // The block and the widget must both be maps; a non-map at either level counts as missing, not
  // as the wrong type.
  if (!root.find(block, map) || map.type() != tNameSpace || !map.find(key, widget) || widget.type() != tNameSpace ||
      !widget.find("value", entry)) {
    if (reportMissing) reportOnce("no " + path + " in the configuration: its default is used");
    return std::nullopt;
  }
  // A value of another type is reported even when reportMissing is false, so optional keys are
  // still checked.
  if (entry.type() != tFloat) {
    reportOnce("the configuration's " + path + " is not a float: its default is used");
    return std::nullopt;
  }
  return entry.rFloat();
}

ScanSettings ScanSettingsReader::read(const pnt& root) {
  ScanSettings settings;
  // An invalid cube size is reported with kCubeSizeRule, and settings.cubeSize keeps its default.
  if (const std::optional<float> size = value(root, "image", "cube_size", true)) {
    if (validCubeSize(*size))
      settings.cubeSize = *size;
    else
      reportOnce(std::string("the configuration's \"image\"/\"cube_size\" is not ") + kCubeSizeRule +
                 ": its default is used");
  }
  MesherSettings& mesher = settings.mesher;
  mesher.threshold = value(root, "mesh", "mesh_thresh", true);
  // A threshold outside the rule is dropped back to nullopt, so the Mesher's own default applies,
  // just as when the key is missing.
  if (mesher.threshold && !validMeshThreshold(*mesher.threshold)) {
    reportOnce(std::string("the configuration's \"mesh\"/\"mesh_thresh\" is not ") + kMeshThresholdRule +
               ": the Mesher's own is used");
    mesher.threshold.reset();
  }
  // Intensity and line length are passed on unchecked; a missing one stays nullopt.
  mesher.intensity = value(root, "mesh", "mesh_intes", true);
  mesher.lineLength = value(root, "mesh", "mesh_line", true);
  // "mesh_iters" is optional: the built-in configuration has none.
  if (const std::optional<float> passes = value(root, "mesh", "mesh_iters", false); passes && std::isfinite(*passes))
    mesher.hullPasses = static_cast<int32_t>(std::clamp(*passes, 0.0f, kMostHullPasses));
  // Optional too: the built-in configuration predates them.
  if (const std::optional<float> carve = value(root, "mesh", "mesh_carve", false))
    settings.surface = *carve == 0.0f   ? SurfaceMethod::Edges
                       : *carve == 2.0f ? SurfaceMethod::EdgesWithCarving
                       : *carve == 3.0f ? SurfaceMethod::Fusion
                                        : SurfaceMethod::Evidence;
  // Any non-zero value shows the mask; 0.5, for example, counts as shown.
  if (const std::optional<float> mask = value(root, "image", "show_mask", false)) settings.showPageMask = *mask != 0.0f;
  const std::optional<float> scale = value(root, "image", "scale", false);
  const std::optional<float> offset = value(root, "image", "offset", false);
  // The slice display needs both keys; with only one of them, slices keeps its default.
  if (scale && offset) settings.slices = SliceDisplay{*scale, *offset};
  const std::optional<float> columns = value(root, "image", "board_columns", false);
  const std::optional<float> rows = value(root, "image", "board_rows", false);
  // Neither key present leaves settings.board untouched without a message; one or both present but
  // not a board is reported, and settings.board is still left untouched.
  if (columns || rows) {
    const std::optional<BoardSize> board = boardOf(columns, rows);
    if (board)
      settings.board = *board;
    else
      reportOnce(std::string("the configuration's \"image\"/\"board_columns\" and \"board_rows\" are no board (") +
                 kBoardSizeRule + "): the printed page's " + boardSizeText(BoardSize{}) + " is used");
  }
  return settings;
}

}  // namespace quorel
