#pragma once
// What the file dialog's "OK" does with the chosen path: the pending file
// action, run on the path and the objects it acts on, and the suffix rules
// of the saves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/dialog/dialog_purpose.h"
#include "mesh/io/model_units.h"
#include "quorel/tree.h"

namespace quorel {

class ImageStorage;

// The pending file action, set by the menu entry that opened the dialog.
inline constexpr int32_t kActionSaveMesh3ds = 1;
inline constexpr int32_t kActionSaveResult = 2;
inline constexpr int32_t kActionSaveRaw = 3;
inline constexpr int32_t kActionWriteCheckerboard = 4;
inline constexpr int32_t kActionLoad = 5;
// The printable page as PDF, SVG or PNG (app/page/), on Letter or A4;
// numbered apart from the five above.
inline constexpr int32_t kActionWritePageLetter = 11;
inline constexpr int32_t kActionWritePageA4 = 12;

// The dialog's title and file types for `action`: "Save mesh" (the formats
// the model saver writes), "Save the mesh in the intern format" and "Save the
// raw frames in the intern format" (.ns), "Save the checkerboard page"
// (.doc), "Save the page for printing, Letter" and "..., A4" (.pdf, .svg,
// .png), "Load a scan or model" (.ns, .3ds, .x, .obj, .glb, .gltf, .ply, .stl in
// any case).
DialogPurpose dialogPurposeOf(int32_t action);

// Position of `suffix` anywhere in the output path (appSettings), or
// std::string::npos.
std::size_t findInOutputPath(std::string_view suffix);
// The output path followed by `suffix`.
std::string outputPathPlus(std::string_view suffix);

// The .3ds save's path: `path` as it is when it contains ".3ds" or ".3DS"
// anywhere, else `path` followed by ".3ds".
std::string mesh3dsSavePath(const std::string& path);
// The checkerboard's path: as it is when it contains ".doc", else followed by ".doc".
std::string checkerboardSavePath(const std::string& path);

// "save mesh": a path whose suffix names a format the model saver writes
// (isModelPath: .obj, .x, .3ds, .ns, ...) is saved in that format as it
// stands; any other path keeps the .3ds rule (mesh3dsSavePath).
std::string meshSavePath(const std::string& path);
// What a user who typed a suffix the saver does not write is told: the
// suffix and the .3ds file written instead ("x.stl: .stl is not a format
// quorel writes; saved as x.stl.3ds"), or empty when the path needs no word.
std::string meshSaveNote(const std::string& path);

// The file a save action writes for the chosen `path` (the suffix rules
// above); "" for an action that saves nothing.
std::string writtenPathOf(int32_t action, const std::string& path);

// What the file actions act on. An action whose target is missing (null or
// empty) does nothing.
struct FileActionTargets {
  const pnt* model = nullptr;             // the shown mesh tree: saved as .3ds
  const ImageStorage* storage = nullptr;  // the frame store: its result tree and its raw frames
  std::function<void(const std::string& path)> load;  // reads `path` as the input file
  ModelUnits units;  // the millimetre formats' scale of the mesh save
};

// Raises kNoFramesToSaveText (status_texts.h) when `storage` is null or
// holds no frame: a save of the raw frames would write an empty scan.
void requireFramesToSave(const ImageStorage* storage);

// Runs `action` (kAction...) on `path`; the page goes to pageSavePath(path)
// (page_files.h). The raw frames' save without frames
// is refused (requireFramesToSave) and writes nothing. A path that is an existing directory
// is refused with "write error: <path>: is a directory" (saves) or "read
// error: <path>: is a directory" (load), and nothing is written or read.
// Raises the saves' errors; a failed save keeps the old file. Unknown
// actions do nothing.
void performFileAction(int32_t action, const std::string& path, const FileActionTargets& targets);

}  // namespace quorel
