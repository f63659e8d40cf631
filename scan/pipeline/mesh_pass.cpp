/*
 * Builds the Mesher's stream header and drives one MeshCursor at a time, keeping the last finished
 * mesh behind a shared pointer. begin drops any pass under way and makes a new cursor, whose
 * construction sends the header; step advances it a bounded number of pieces and reports progress.
 * Only a pass that ends with a mesh swaps result_, so a failed, thrown or cancelled pass leaves
 * the earlier mesh in place.
 */
#include "scan/pipeline/mesh_pass.h"

#include <algorithm>
#include <memory>

#include "mesh/triangle_mesh_tree.h"
#include "quorel/bio.h"
#include "quorel/chain.h"
#include "quorel/diag.h"
#include "quorel/progress.h"
#include "quorel/settings.h"
#include "scan/pipeline/mesh_cursor.h"
#include "scan/volume/volume_builder.h"

namespace quorel {

namespace {

constexpr const char* kMeshCaption = "Making mesh...";

void reportError(const char* message) { traceCount(message, " mess"); }

}  // namespace

pnt mesherHeader(const CubePlacement& cube, const MesherSettings& settings) {
  // The fixed keys first: the scale of the mesh never depends on the
  // settings being complete.
  pnt header = volumeStreamHeader(cube);
  // The sample spacing on each axis is the cube's size on that axis divided by kVolumeSide.
  const pnt& bp = header.child("bp");
  bp.addFloat("fx", cube.sizeX / kVolumeSide);
  bp.addFloat("fy", cube.sizeY / kVolumeSide);
  bp.addFloat("fz", cube.sizeZ / kVolumeSide);
  // A missing setting is left out: the Mesher's own default applies.
  const std::pair<const char*, const std::optional<float>&> keys[] = {
      {"mesh_thresh", settings.threshold}, {"mesh_intes", settings.intensity}, {"mesh_line", settings.lineLength}};
  // Each optional setting that holds a value adds its key; an empty one adds nothing.
  for (const auto& [key, value] : keys)
    if (value) header.addFloat(key, *value);
  // Unlike the three optional keys, the pass count is always sent.
  header.addInt("mesh_iters", settings.hullPasses);
  return header;
}

// result_ starts as an empty mesh, so result() and save have a mesh to read before any pass ends.
MeshPass::MeshPass() : result_(std::make_shared<const TriangleMesh>()) {}

MeshPass::~MeshPass() = default;

bool MeshPass::begin(VolumeBuilder& volume, const MesherSettings& settings, const TextureSource& texture, bool carve,
                     const std::filesystem::path& debugFolder) {
  // The old cursor goes first, so a constructor that throws leaves no pass running.
  cursor_.reset();
  traceLabel("makeMesh0");
  try {
    const MeshCursor::Hull hull = carve ? MeshCursor::Hull::Carve : MeshCursor::Hull::None;
    cursor_ = std::make_unique<MeshCursor>(volume, settings, texture, hull, debugFolder);
  } catch (const char* e) {
    reportError(e);
    return false;
  }
  progressTitle(kMeshCaption);
  progressValue(0.0f);
  return true;
}

MeshStep MeshPass::step(int32_t maxPieces) {
  if (!cursor_) return MeshStep::Failed;
  try {
    bool more = true;
    // std::max makes a maxPieces of zero or less still do one piece; with maxPieces 8 and 3 pieces
    // left, the loop stops after 3.
    for (int32_t piece = 0; more && piece < std::max(1, maxPieces); ++piece) more = cursor_->advance();
    progressValue(cursor_->fraction());
    if (more) return MeshStep::More;
  } catch (const char* e) {
    reportError(e);
    // A failed piece drops the cursor so running() turns false; the catch-all does the same before
    // passing other exceptions on.
    cursor_.reset();
    return MeshStep::Failed;
  } catch (...) {
    cursor_.reset();
    throw;
  }
  // Moving the cursor out ends the pass whether or not it made a mesh.
  const std::unique_ptr<MeshCursor> ended = std::move(cursor_);
  if (!ended->made()) return MeshStep::Failed;
  // A new shared object, so holders of sharedResult keep the old mesh and can tell the two apart.
  result_ = std::make_shared<const TriangleMesh>(ended->takeResult());
  if (getDebugLevel() != 0) meshRoot(*result_).dump("result::");
  return MeshStep::Made;
}

void MeshPass::cancel() { cursor_.reset(); }

float MeshPass::fraction() const { return cursor_ ? cursor_->fraction() : 0.0f; }

int32_t MeshPass::piecesDone() const { return cursor_ ? cursor_->piecesDone() : 0; }

void MeshPass::save(const std::string& fileName) const {
  BIOfs out(fileName, true);
  (result_->empty() ? pnt::make(tNameSpace) : meshRoot(*result_)).write(out);
  out.close();
}

}  // namespace quorel
