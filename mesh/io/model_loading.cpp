#include "mesh/io/model_loading.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "mesh/io/assimp_import.h"
#include "mesh/io/finite_vertices.h"
#include "mesh/io/loader_3ds.h"
#include "mesh/io/mesh_gathering.h"
#include "mesh/io/model_format.h"
#include "mesh/io/x_reader.h"
#include "mesh/mesh_tree.h"
#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/intern.h"
#include "quorel/regular_file.h"
#include "quorel/save_journal.h"
#include "quorel/settings.h"

namespace quorel {

namespace {

// A reader's message on one line, without the .3ds reader's banner.
std::string oneLine(std::string_view message) {
  constexpr std::string_view kBanner = "***ERROR***";
  if (message.starts_with(kBanner)) message.remove_prefix(kBanner.size());
  std::string line;
  for (const char c : message) {
    if (c != '\n') {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Each reader gets the file from its start, so the file must be one that
// can be read again: a regular file.
void requireRegularFile(const char* fileName) {
  const std::optional<std::string> problem = notRegularFile(fileName);
  if (!problem) return;
  if (*problem == kNotRegularFile) {
    raiseError("%s: not a regular file (the formats are tried one after the other: a seekable file is needed)",
               fileName);
  }
  raiseError("%s: %s", fileName, problem->c_str());
}

bool is3dsName(std::string_view fileName) { return fileName.ends_with(".3ds") || fileName.ends_with(".3DS"); }

// Why a file named .stl is no STL: neither text ("solid") nor a binary STL
// whose size is its header and its triangles. Nothing for any other file.
std::optional<std::string> stlProblem(const char* fileName) {
  if (nameFormatOf(fileName) != ModelFormat::Stl) return std::nullopt;
  constexpr uint64_t kHeader = 84, kTriangle = 50;
  std::ifstream in(fileName, std::ios::binary);
  char header[kHeader] = {};
  in.read(header, kHeader);
  const auto got = static_cast<uint64_t>(in.gcount());
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(fileName, error);
  if (error || std::string_view(header, got).starts_with("solid")) return std::nullopt;
  if (got < kHeader) return std::to_string(size) + " bytes: shorter than the 84-byte header of a binary STL";
  uint32_t count = 0;
  for (int k = 3; k >= 0; --k) count = count << 8 | static_cast<unsigned char>(header[80 + k]);
  return "a binary STL of " + std::to_string(count) + " triangles takes " +
         std::to_string(kHeader + kTriangle * count) + " bytes, the file has " + std::to_string(size);
}

bool readIntern(const char* fileName, pnt& tree, std::string& reason) {
  try {
    pnt read = loadIntern(fileName);
    if (read.type() != tNameSpace) return false;
    tree = read;
    if (getDebugLevel() > 0) tree.dump("model");
    return true;
  } catch (const char* message) {
    reason = message;  // not an intern file: the next reader tries
  } catch (...) {
    reason = "unknown error";
  }
  return false;
}

bool read3ds(const char* fileName, pnt& tree, std::string& reason) {
  pnt read = pnt::make(tNameSpace);
  try {
    Loader3ds(fileName).load(read);
  } catch (const char* message) {
    std::cerr << "Error: " << message << "\n";
    reason = oneLine(message);
    return false;
  } catch (...) {
    std::cerr << "Unknow error!\n";
    reason = "unknown error";
    return false;
  }
  tree = read;
  return true;
}

// A .x read that stops at a defect still gives the meshes completed before
// it: losing a whole model to a damaged tail would be worse than showing
// what was read and saying where the read stopped.
int64_t triangleCountOf(const pnt& root) {
  int64_t triangles = 0;
  for (const pnt& mesh : root.child("meshes").rNsa()) triangles += mesh.child("verti").rCa().ny;
  return triangles;
}

bool readX(const char* fileName, pnt& tree, std::string& reason) {
  XFileReader reader(fileName);
  pnt read;
  if (reader.parse(read) != 0) {
    const std::string where = "line " + std::to_string(reader.errorLine()) + ": " + reader.error();
    const std::size_t kept = countMeshes(read);
    if (kept == 0) {
      std::cerr << "Error: " << where << "\n";
      reason = where;
      return false;
    }
    std::cerr << "Error: " << fileName << ": " << where << " (the read stops there; " << kept
              << (kept == 1 ? " mesh" : " meshes") << " before it " << (kept == 1 ? "is" : "are") << " kept)\n";
  }
  tree = read;
  return true;
}

bool readExchange(const char* fileName, pnt& tree, std::vector<std::string>& losses, const ModelUnits& units) {
  const std::optional<ModelFormat> format = exchangeFormatOf(fileName);
  if (!format) return false;
  tree = readExchangeModel(fileName, *format, losses, units);
  return true;
}

// The model node of the tree read, named by the file on any failure.
pnt meshNodeOf(const pnt& tree, const char* fileName, const std::string& threeDs) {
  try {
    return findMeshNode(tree);
  } catch (const char* message) {
    // A damaged .3ds can read as an .x file without templates: the reader
    // its name asks for says why it is no model; so does a damaged .stl.
    if (!threeDs.empty() && is3dsName(fileName)) raiseError("%s: .3ds: %s", fileName, threeDs.c_str());
    if (const std::optional<std::string> stl = stlProblem(fileName)) raiseError("%s: %s", fileName, stl->c_str());
    raiseError("%s: %s", fileName, message);
  }
}

}  // namespace

void loadModel(pnt& root, const char* fileName, std::vector<std::string>* losses, const ModelUnits& units) {
  traceCount(fileName, " name");
  // A set a kill left half-renamed is completed before its model is read.
  settleBeforeReading(fileName);
  requireRegularFile(fileName);
  pnt tree;
  std::string intern, threeDs, x;
  std::vector<std::string> lost;
  // The exchange formats are known by their content (and a text format by
  // its name): their reader's message is the one that tells what is wrong.
  if (!readIntern(fileName, tree, intern) && !readExchange(fileName, tree, lost, units) &&
      !read3ds(fileName, tree, threeDs) && !readX(fileName, tree, x)) {
    if (const std::optional<std::string> stl = stlProblem(fileName)) raiseError("%s: %s", fileName, stl->c_str());
    raiseError("%s: no reader accepts it (intern: %s; .3ds: %s; .x: %s)", fileName, intern.c_str(), threeDs.c_str(),
               x.c_str());
  }
  if (getDebugLevel() > 0) tree.dump("namespace::");
  pnt node = meshNodeOf(tree, fileName, threeDs);
  for (pnt& mesh : node.child("meshes").rNsa()) {
    if (mesh.type() != tNameSpace) continue;  // validateModel names it
    mesh.remove("vbo", false);
    mesh.remove("vboi", false);
  }
  try {
    validateModel(node);
  } catch (const char* message) {
    raiseError("%s: %s", fileName, message);
  }
  if (const int64_t dropped = dropNonFiniteTriangles(node)) {
    if (triangleCountOf(node) == 0) raiseError("%s: no triangle has finite coordinates", fileName);
    lost.push_back(std::to_string(dropped) + (dropped == 1 ? " triangle" : " triangles") +
                   " dropped: a corner's coordinates are not finite");
  }
  root = node;
  if (losses != nullptr) {
    *losses = std::move(lost);
  } else {
    for (const std::string& line : lost) std::cerr << "Warning: " << fileName << ": " << line << "\n";
  }
}

}  // namespace quorel
