/*
 * Maps the pending action number to the dialog's text and filter, to the file a save really
 * writes, and to the call that does the work. writtenPathOf and performFileAction apply the same
 * suffix rules (mesh3dsSavePath, checkerboardSavePath, pageSavePath), so both name the same file.
 * A missing target makes an action do nothing, except the raw-frames save, which raises.
 */
#include "app/dialog/file_actions.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "app/app_settings.h"
#include "app/dialog/checkerboard.h"
#include "app/page/page_files.h"
#include "app/status/status_texts.h"
#include "mesh/io/export_3ds.h"
#include "mesh/io/model_format.h"
#include "mesh/io/model_saving.h"
#include "quorel/error.h"
#include "scan/pipeline/image_storage.h"

namespace quorel {

namespace {
bool hasSuffix(const std::string& name, std::initializer_list<std::string_view> suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(), [&](std::string_view s) { return name.ends_with(s); });
}
}  // namespace

DialogPurpose dialogPurposeOf(int32_t action) {
  // Both intern-format saves share this filter and format text.
  const auto internFiles = [](const std::string& name) { return hasSuffix(name, {".ns"}); };
  const std::string intern = "Format: .ns, the intern format";
  switch (action) {
    case kActionSaveMesh3ds:
      return {"Save mesh", "Only mesh files", [](const std::string& name) { return isModelPath(name); },
              std::string("Formats by suffix: .3ds (also a name without one), .glb, .obj, .ply, .stl (millimetres), "
                          ".x, .ns (board cells)")};
    case kActionSaveResult:
      return {"Save the mesh in the intern format", "Only .ns files", internFiles, intern};
    case kActionSaveRaw:
      return {"Save the raw frames in the intern format", "Only .ns files", internFiles, intern};
    case kActionWriteCheckerboard:
      return {"Save the checkerboard page", "Only .doc files",
              [](const std::string& name) { return hasSuffix(name, {".doc"}); }, "Format: .doc, Word 97-2003"};
    case kActionWritePageLetter:
    case kActionWritePageA4:
      return {action == kActionWritePageA4 ? "Save the page for printing, A4" : "Save the page for printing, Letter",
              "Only .pdf, .svg and .png files", [](const std::string& name) { return pageFormatOf(name).has_value(); },
              "Formats by suffix: .pdf (also a name without one), .svg, .png"};
    case kActionLoad:
      // The loader goes by the content; these are the names it reads.
      return {"Load a scan or model", "Only scans and models",
              [](const std::string& name) { return nameFormatOf(name).has_value(); },
              "Formats: .ns (scan or model), .3ds, .x, .obj, .glb, .gltf, .ply, .stl"};
    // Unknown actions get the default purpose: "Choose a file", with no type toggle, no filter and
    // no formats.
    default:
      return {};
  }
}

std::size_t findInOutputPath(std::string_view suffix) { return appSettings().outputPath.find(suffix); }

std::string outputPathPlus(std::string_view suffix) { return appSettings().outputPath + std::string(suffix); }

std::string mesh3dsSavePath(const std::string& path) {
  // The match is anywhere, not only at the end: "scan.3ds.bak" is kept and "scan" becomes
  // "scan.3ds". A mixed case such as ".3Ds" is not matched.
  if (path.find(".3ds") != std::string::npos || path.find(".3DS") != std::string::npos) return path;
  return path + ".3ds";
}

std::string checkerboardSavePath(const std::string& path) {
  if (path.find(".doc") != std::string::npos) return path;
  return path + ".doc";
}

std::string meshSavePath(const std::string& path) { return isModelPath(path) ? path : mesh3dsSavePath(path); }

std::string meshSaveNote(const std::string& path) {
  const std::string suffix = std::filesystem::path(path).extension().string();
  const std::string saved = meshSavePath(path);
  // A path the .3ds rule keeps as it is was meant as a .3ds file.
  if (suffix.empty() || saved == path) return {};
  return path + ": " + suffix + " is not a format quorel writes; saved as " + saved;
}

std::string writtenPathOf(int32_t action, const std::string& path) {
  switch (action) {
    case kActionSaveMesh3ds: return meshSavePath(path);
    case kActionSaveResult:
    // The intern-format saves write the path unchanged; the load and unknown actions fall to the
    // empty default.
    case kActionSaveRaw: return path;
    case kActionWriteCheckerboard: return checkerboardSavePath(path);
    case kActionWritePageLetter:
    case kActionWritePageA4: return pageSavePath(path);
    default: return {};
  }
}

void requireFramesToSave(const ImageStorage* storage) {
  // An empty stream would be saved, reported as saved, and read back as
  // a scan of nothing.
  if (storage == nullptr || storage->storedFrames() == 0) raiseError("%s", std::string(kNoFramesToSaveText).c_str());
}

void performFileAction(int32_t action, const std::string& path, const FileActionTargets& targets) {
  // A save must not turn "<dir>" into "<dir>.doc" beside it, nor a load
  // read a directory as a frame stream.
  std::error_code ignored;
  // An unreadable status counts as "not a directory"; the checkerboard writer checks its suffixed
  // path again.
  if (std::filesystem::is_directory(path, ignored))
    raiseError("%s error: %s: is a directory", action == kActionLoad ? "read" : "write", path.c_str());
  switch (action) {
    case kActionSaveMesh3ds:
      // A null model skips the save quietly. A model path is saved in its own format with the
      // configured units, and any other path goes to .3ds.
      if (!targets.model) break;
      if (isModelPath(path))
        saveModel(*targets.model, path, targets.units);
      else
        saveModel3ds(*targets.model, mesh3dsSavePath(path));
      break;
    case kActionSaveResult:
      if (targets.storage) targets.storage->saveResult(path);
      break;
    case kActionSaveRaw:
      // Raises on a null or empty store, so the dereference below is reached only with a storage.
      requireFramesToSave(targets.storage);
      targets.storage->saveRaw(path);
      break;
    case kActionWriteCheckerboard:
      writeCheckerboard(checkerboardSavePath(path));
      break;
    case kActionWritePageLetter:
    case kActionWritePageA4:
      writePage(pageSavePath(path), action == kActionWritePageA4 ? Paper::A4 : Paper::Letter);
      break;
    case kActionLoad:
      // An empty load function does nothing.
      if (targets.load) targets.load(path);
      break;
    default:
      break;
  }
}

}  // namespace quorel
