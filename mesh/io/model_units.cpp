/*
 * Checks, parses and describes the size of a board cell in millimetres, the scale used between a
 * mesh tree's cells and the exchange formats. parseCellMillimetres and checkedModelUnits both rely
 * on validCellMillimetres and raise on bad input. unitsOf builds the user-facing wording.
 */
#include "mesh/io/model_units.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "quorel/error.h"

namespace quorel {

bool validCellMillimetres(double millimetres) {
  // isfinite rejects NaN and infinities, which the range comparisons alone would not catch for
  // NaN.
  return std::isfinite(millimetres) && millimetres >= kLeastCellMillimetres && millimetres <= kMostCellMillimetres;
}

ModelUnits checkedModelUnits(double millimetres) {
  if (!validCellMillimetres(millimetres)) {
    raiseError("cell size %g mm outside %g..%g", millimetres, kLeastCellMillimetres, kMostCellMillimetres);
  }
  return ModelUnits{millimetres};
}

double parseCellMillimetres(const std::string& text) {
  char* end = nullptr;
  const double millimetres = std::strtod(text.c_str(), &end);
  // The whole text must be consumed: "19.05mm" stops at 'm' and is rejected, and so is an empty
  // string.
  if (text.empty() || end != text.c_str() + text.size()) {
    raiseError("--cell-mm: '%s' is not a number of millimetres", text.c_str());
  }
  return checkedModelUnits(millimetres).cellMillimetres;
}

std::string unitsOf(ModelFormat format, const ModelUnits& units) {
  if (format == ModelFormat::Glb || format == ModelFormat::Gltf) return "millimetres, Y up";
  if (isExchangeFormat(format)) return "millimetres, Z up";
  char cell[32];
  // %.4g prints 19.05 as "19.05" and 1000 as "1000".
  std::snprintf(cell, sizeof cell, "%.4g", units.cellMillimetres);
  return std::string("board cells (1 cell = ") + cell + " mm)";
}

}  // namespace quorel
