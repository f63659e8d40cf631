#pragma once
// Units and axes of the mesh formats other programs read (glTF, OBJ with
// its material, PLY, STL).
//
// A mesh tree is in board cells of the printed page (one cell is 0.75 inch,
// 19.05 mm), in page coordinates: x along the board's columns, y along its
// rows, z up from the page, so an object stands on the page at z = 0. These
// formats are written in millimetres, Z up (glTF: Y up, as its format
// requires: (x, y, z) becomes (x, z, -y)), and read back into cells with the
// same scale, so a save and a load give the tree back.
//
// The scale is the caller's setting, ModelUnits, given to every save and
// load that needs it: the tools take it from --cell-mm, the window from its
// configuration. This library reads no process-wide setting for it.

#include <string>

#include "mesh/io/model_format.h"

namespace quorel {

inline constexpr double kMillimetresPerInch = 25.4;
inline constexpr double kCellInches = 0.75;
inline constexpr double kDefaultCellMillimetres = kCellInches * kMillimetresPerInch;  // 19.05
// Cell sizes a printed page can have: a tenth of a millimetre to a metre.
inline constexpr double kLeastCellMillimetres = 0.1;
inline constexpr double kMostCellMillimetres = 1000.0;

// How large the printed page's cells are: the scale between a mesh tree's
// board cells and the millimetres of the exchange formats.
struct ModelUnits {
  double cellMillimetres = kDefaultCellMillimetres;
};

// Whether `millimetres` is a cell size a printed page can have (finite,
// within kLeastCellMillimetres..kMostCellMillimetres).
bool validCellMillimetres(double millimetres);

// The units of a page printed with cells of `millimetres`. Raises "cell
// size <v> mm outside 0.1..1000" on a value out of range or not finite.
ModelUnits checkedModelUnits(double millimetres);

// The units a file of `format` holds, for the user: "millimetres, Z up"
// ("millimetres, Y up" for glTF) for the exchange formats, else "board
// cells (1 cell = 19.05 mm)" with the cell size of `units`.
std::string unitsOf(ModelFormat format, const ModelUnits& units);

// The option's text as a cell size; raises "--cell-mm: '<text>' is not a
// number of millimetres" or the range message above.
double parseCellMillimetres(const std::string& text);

}  // namespace quorel
