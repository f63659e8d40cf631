/*
 * Builds the status line's sentences from counts, paths and the program's messages. Numbers go
 * through groupedThousands and sizes through fileSizeText, and stage texts name files by fileName.
 * userMessage uses splitPathMessage to recognise the program's read and write failure prefixes and
 * rewrite them; it passes any other message through unchanged.
 */
#include "app/status/status_texts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "mesh/mesh_tree.h"

namespace quorel {

namespace {

constexpr int64_t kKilobyte = 1024;
constexpr int64_t kMegabyte = kKilobyte * kKilobyte;
constexpr std::string_view kNoFrameUsed = "No frame of the scan could be used: ";

std::string fileName(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  // A path with no file-name part, such as one ending in a slash, is shown whole rather than as an
  // empty name.
  return name.empty() ? path : name;
}

// "<prefix><path>: <reason>" split after the prefix at the first ": ".
bool splitPathMessage(std::string_view message, std::string_view prefix, std::string_view& path,
                      std::string_view& reason) {
  if (message.substr(0, prefix.size()) != prefix) return false;
  const std::string_view rest = message.substr(prefix.size());
  // The first ": " ends the path; any later ones stay in the reason.
  const std::size_t colon = rest.find(": ");
  if (colon == std::string_view::npos) return false;
  path = rest.substr(0, colon);
  reason = rest.substr(colon + 2);
  return true;
}

}  // namespace

std::string groupedThousands(int64_t n) {
  const std::string digits = std::to_string(n);
  const std::size_t sign = n < 0 ? 1 : 0;
  // The minus sign goes in alone (sign is 1 for a negative n). A comma then comes before each
  // digit that has a multiple of three digits after it: 1234567 gives 1,234,567 and -6755 gives
  // -6,755.
  std::string grouped(digits, 0, sign);
  for (std::size_t i = sign; i < digits.size(); ++i) {
    if (i > sign && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

std::string fileSizeText(int64_t bytes) {
  if (bytes < kKilobyte) return std::to_string(bytes) + " bytes";
  // Rounds to the nearest kilobyte: 1536 bytes gives (1536 + 512) / 1024 = 2 KB, while 1535 gives
  // 1 KB.
  if (bytes < kMegabyte) return groupedThousands((bytes + kKilobyte / 2) / kKilobyte) + " KB";
  char text[32];
  // From one megabyte up, one decimal in MB: 2,516,582 bytes gives 2.4 MB.
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / static_cast<double>(kMegabyte));
  return text;
}

std::string readingText(const std::string& path, const StreamCount& count) {
  std::string text = "Reading " + fileName(path) + ": frame " + groupedThousands(count.frames);
  // The total is never shown below the frames read, so 300 frames against an expected 256 read
  // "frame 300 of 300"; a total of 0 or less is left out.
  if (count.expected > 0) text += " of " + groupedThousands(std::max(count.expected, count.frames));
  return text + " (" + groupedThousands(count.posed) + " posed)";
}

std::string cameraText(const StreamCount& count) {
  return "Camera: " + groupedThousands(count.frames) + (count.frames == 1 ? " frame" : " frames") +
         ", board found in " + groupedThousands(count.posed);
}

namespace {
std::string trianglesText(int64_t triangles) {
  return groupedThousands(triangles) + (triangles == 1 ? " triangle" : " triangles");
}
}  // namespace

std::string loadedText(const std::string& path, int64_t triangles, const std::vector<std::string>& losses) {
  std::string text = "Loaded " + fileName(path) + ": " + trianglesText(triangles);
  // The first loss opens " (lost: " and each later one follows after "; ". The parenthesis is
  // closed only when there was a loss.
  for (std::size_t k = 0; k < losses.size(); ++k) text += (k == 0 ? " (lost: " : "; ") + losses[k];
  return losses.empty() ? text : text + ")";
}

std::string meshText(int64_t triangles) { return "Mesh: " + trianglesText(triangles); }

std::string cancelledText(std::string_view job, std::string_view kept) {
  std::string text = std::string(job) + " cancelled: " + std::string(kept);
  // Capitalises the first letter so that a job given in lower case, "volume build", opens the
  // sentence as "Volume build".
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string savedText(const std::string& path, int64_t bytes) {
  return "Saved " + fileName(path) + " (" + fileSizeText(bytes) + ")";
}

std::string noFrameUsedText(const StreamCount& count) {
  return std::string(kNoFrameUsed) + "the board was found in " + groupedThousands(count.posed) + " of " +
         groupedThousands(count.frames) + (count.frames == 1 ? " frame" : " frames");
}

std::string noCameraText(const std::string& device, const std::string& why) {
  return "No camera: cannot open " + device + " (" + why + ")";
}

std::string userMessage(std::string_view message) {
  std::string_view path, reason;
  if (splitPathMessage(message, "read error: ", path, reason))
    return "Cannot read " + std::string(path) + ": " + std::string(reason);
  if (splitPathMessage(message, "write error: ", path, reason)) {
    if (reason == "is a directory") return "Cannot save to " + std::string(path) + ": it is a folder";
    // A failed save leaves the file that was there: say so only when there is one.
    std::error_code error;
    // The error_code overload keeps exists from throwing; on an error it answers false, and the
    // note about an older file is left out.
    const bool kept = std::filesystem::exists(std::string(path), error);
    return "Cannot save " + std::string(path) + ": " + std::string(reason) + (kept ? " (an older file there is kept)" : "");
  }
  // The no-frames failure keeps its detail W after the shared kNoFrameUsed opening.
  constexpr std::string_view kNoImages = "No images Error: ";
  if (message.substr(0, kNoImages.size()) == kNoImages)
    return std::string(kNoFrameUsed) + std::string(message.substr(kNoImages.size()));
  return std::string(message);
}

int64_t triangleCount(const pnt& root) {
  int64_t triangles = 0;
  forEachMesh(root, [&triangles](const pnt& mesh, const cArray*) {
    pnt verti;
    // A mesh adds to the count only when it has a "verti" entry of array type; any other mesh adds
    // nothing.
    if (mesh.find("verti", verti) && verti.type() == tArray) triangles += verti.rCa().ny;
  });
  return triangles;
}

}  // namespace quorel
