#include "app/dialog/file_actions.h"

#include "app/app_settings.h"

std::size_t findInOutputPath(std::string_view suffix) { return appSettings().outputPath.find(suffix); }

std::string outputPathPlus(std::string_view suffix) { return appSettings().outputPath + std::string(suffix); }

std::string mesh3dsSavePath() {
  if (findInOutputPath(".3ds") != std::string::npos || findInOutputPath(".3DS") != std::string::npos) {
    return appSettings().outputPath;
  }
  return outputPathPlus(".3ds");
}

std::string checkerboardSavePath() {
  if (findInOutputPath(".doc") != std::string::npos) return appSettings().outputPath;
  return outputPathPlus(".doc");
}
