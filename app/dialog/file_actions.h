#pragma once
// What the file dialog's "OK" does with the chosen path (the output path):
// the pending file action, and the suffix rules of the saves.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The pending file action, set by the menu entry that opened the dialog.
inline constexpr int32_t kActionSaveMesh3ds = 1;
inline constexpr int32_t kActionSaveResult = 2;
inline constexpr int32_t kActionSaveRaw = 3;
inline constexpr int32_t kActionWriteCheckerboard = 4;
inline constexpr int32_t kActionLoad = 5;

// Position of `suffix` anywhere in the output path, or std::string::npos.
std::size_t findInOutputPath(std::string_view suffix);
// The output path followed by `suffix`.
std::string outputPathPlus(std::string_view suffix);

// The .3ds save's path: the output path as it is when it contains ".3ds" or
// ".3DS" anywhere, else the output path followed by ".3ds".
std::string mesh3dsSavePath();
// The checkerboard's path: as it is when it contains ".doc", else followed by ".doc".
std::string checkerboardSavePath();
