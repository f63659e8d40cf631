#pragma once
// The words of the status line: each stage and result of a scan, and the
// failures the user caused, said the way a user reads them and naming the
// file. Files are named by their last path element in stage texts (the
// line is short) and by the path as given in failures (where it matters).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quorel/tree.h"
#include "scan/frames/stream_count.h"

namespace quorel {

// 6755 -> "6,755".
std::string groupedThousands(int64_t n);
// "501 KB", "2.4 MB", "312 bytes" (1 KB = 1024 bytes).
std::string fileSizeText(int64_t bytes);

// "Reading scan.ns: frame 120 of 256 (98 posed)"; without a known total
// "Reading scan.ns: frame 120 (98 posed)".
std::string readingText(const std::string& path, const StreamCount& count);
// "Camera: 14 frames, board found in 12".
std::string cameraText(const StreamCount& count);
// "Loaded sphere.3ds: 6,755 triangles"; with what the load lost, "Loaded
// a.obj: 2 triangles (lost: texture "t.jpg" not read: is a directory; ...)".
std::string loadedText(const std::string& path, int64_t triangles, const std::vector<std::string>& losses = {});
// "Mesh: 6,755 triangles".
std::string meshText(int64_t triangles);
// "Volume build cancelled: the volume and the mesh stay as they were", from
// the job ("volume build") and what stays.
std::string cancelledText(std::string_view job, std::string_view kept);
// "Saved sphere.3ds (501 KB)".
std::string savedText(const std::string& path, int64_t bytes);
// A stream that ended without a frame to build from (a camera that never
// saw the board): "No frame of the scan could be used: the board was found
// in 0 of 159 frames".
std::string noFrameUsedText(const StreamCount& count);
// "No camera: cannot open /dev/video0 (<why>)".
std::string noCameraText(const std::string& device, const std::string& why);

// The stage texts the window shows while the scan's long steps run.
inline constexpr std::string_view kBuildingVolumeText = "Building volume";
inline constexpr std::string_view kMakingMeshText = "Making mesh...";
// A button that needs a scan, pressed without one.
inline constexpr std::string_view kNothingToBuildText =
    "Nothing to build: start a capture or open a saved scan first";
inline constexpr std::string_view kNothingToMeshText =
    "Nothing to make a mesh from: start a capture or open a saved scan first";
inline constexpr std::string_view kNoSurfaceText =
    "No mesh: the volume holds no surface above the mesh threshold (try a lower mesh_thresh)";
inline constexpr std::string_view kNoMeshToSaveText = "Nothing to save: make or load a mesh first";

// A failure message of the program in the user's words: "read error: P:
// R" becomes "Cannot read P: R", "write error: P: is a directory" "Cannot
// save to P: it is a folder", "write error: P: R" "Cannot save P: R (an
// older file there is kept)" (that last part only when a file is there),
// "No images Error: W" "No frame of the scan
// could be used: W"; any other message stays as it is.
std::string userMessage(std::string_view message);

// The triangles of every mesh of a model root ("verti" rows); 0 for a
// root without meshes.
int64_t triangleCount(const pnt& root);

}  // namespace quorel
