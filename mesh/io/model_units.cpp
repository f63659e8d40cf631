#include "mesh/io/model_units.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "quorel/error.h"
#include "quorel/settings.h"

namespace quorel {

namespace {

std::optional<double> chosenCellMillimetres;

bool inRange(double millimetres) {
  return std::isfinite(millimetres) && millimetres >= kLeastCellMillimetres && millimetres <= kMostCellMillimetres;
}

std::optional<double> configuredCellMillimetres() {
  pnt block, widget, value;
  const pnt& root = getRoot();
  if (root.type() != tNameSpace || !root.find("mesh", block) || block.type() != tNameSpace ||
      !block.find("cell_mm", widget) || widget.type() != tNameSpace || !widget.find("value", value) ||
      value.type() != tFloat || !inRange(value.rFloat())) {
    return std::nullopt;
  }
  return value.rFloat();
}

double checkedCellMillimetres(double millimetres) {
  if (!inRange(millimetres)) {
    raiseError("cell size %g mm outside %g..%g", millimetres, kLeastCellMillimetres, kMostCellMillimetres);
  }
  return millimetres;
}

}  // namespace

double cellMillimetres() {
  if (chosenCellMillimetres) return *chosenCellMillimetres;
  return configuredCellMillimetres().value_or(kDefaultCellMillimetres);
}

void setCellMillimetres(std::optional<double> millimetres) {
  chosenCellMillimetres = millimetres ? std::optional(checkedCellMillimetres(*millimetres)) : std::nullopt;
}

double parseCellMillimetres(const std::string& text) {
  char* end = nullptr;
  const double millimetres = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size()) {
    raiseError("--cell-mm: '%s' is not a number of millimetres", text.c_str());
  }
  return checkedCellMillimetres(millimetres);
}

std::string unitsOf(ModelFormat format) {
  if (format == ModelFormat::Glb || format == ModelFormat::Gltf) return "millimetres, Y up";
  if (isExchangeFormat(format)) return "millimetres, Z up";
  char cell[32];
  std::snprintf(cell, sizeof cell, "%.4g", cellMillimetres());
  return std::string("board cells (1 cell = ") + cell + " mm)";
}

}  // namespace quorel
