#include "scan/pipeline/mesh_cursor.h"

#include <algorithm>
#include <random>

#include "mesh/geometry.h"
#include "mesh/io/text_writers.h"
#include "quorel/chain.h"
#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/gpu_util.h"
#include "quorel/scope_timer.h"
#include "quorel/settings.h"
#include "scan/fusion/hull_surface.h"
#include "scan/pipeline/mesh_pass.h"
#include "scan/surface/mesher.h"
#include "scan/surface/surface_modules.h"
#include "scan/texture/mesh_texturing.h"
#include "scan/volume/volume_builder.h"

namespace quorel {

namespace {

constexpr int32_t kSlicePieces = (kVolumeSide + kSlicesPerPiece - 1) / kSlicesPerPiece;

// The texture frames are drawn from a generator of their own with a fixed
// seed: the same stream gives the same texture every run, whatever else in
// the process draws random numbers.
constexpr std::minstd_rand::result_type kTextureChoiceSeed = 1;

// The untextured mesh as `path`; a failed write is reported and spoils
// nothing else.
void writeDebugObj(const pnt& made, const std::filesystem::path& path) {
  try {
    writeObj(made, path.string());
  } catch (const char* e) {
    traceCount(e, " mess");
  }
}

int32_t piecesFor(std::size_t items, std::size_t perPiece) {
  return static_cast<int32_t>((items + perPiece - 1) / perPiece);
}

}  // namespace

void carveFrames(CarvedHull& hull, const std::vector<StoredFrame>& frames, const std::vector<int32_t>& indices,
                 const StreamShape& shape) {
  hull.carve(frames, indices, shape);
}

MeshCursor::MeshCursor(VolumeBuilder& volume, const MesherSettings& settings, const TextureSource& texture, Hull hull,
                       const std::filesystem::path& debugFolder)
    : volume_(volume),
      frames_(texture.frames),
      bins_(texture.bins),
      shape_(texture.shape),
      lastBin_(texture.lastBin),
      debugObj_(debugFolder / "debug.obj"),
      made_(makeMessage(EndMessage)) {
  const pnt header = mesherHeader(volume.cube(), settings);
  if (getDebugLevel() != 0) header.dump("MInit::");
  mesher_.reset(create_mesher());
  mesher_->onEvent(header);
  traceLabel(stepTrace(), "init ok");
  if (hull == Hull::Carve && !frames_.empty() && volume.cube().valid()) {
    carving_ = std::make_unique<CarvedHull>(volume.cube(), kHullSide, texture.evidence, texture.board);
    toCarve_ = binnedFrames(bins_);
  }
  fused_ = texture.fused && this->hull() != nullptr;
  // The fused surface takes from the hull its depth and the space its
  // shells' peaks lie in, which a few frames from all round carve nearly as
  // well as all of them: the frames spread round the object, the first of
  // the carving order.
  if (fused_ && toCarve_.size() > kFusedCarvingFrames) {
    toCarve_ = carvingOrder(toCarve_);
    toCarve_.resize(kFusedCarvingFrames);
  }
  if (fused_) {
    edges_ = std::make_unique<EdgeGrid>(kVolumeSide, this->hull() ? this->hull()->side() : kHullSide);
    edgeThreshold_ = settings.threshold.value_or(Mesher().mesh_thresh);
  }
  std::minstd_rand random(kTextureChoiceSeed);
  textureFrames_ = chooseTextureFrames(bins_, lastBin_, random);
  // Slices, the Mesher's end, the carving and its refinement, the hull's
  // surface, the bound, or the fused surface in place of the Mesher's end
  // and all after the refinement; the normals, the texture image, the
  // texture coordinates.
  const int32_t completion = fused_ ? 1 + FusedSurfacing::kPieces + HullBounding::kPieces
                             : this->hull() ? 1 + HullSurfacing::kPieces + HullBounding::kPieces
                                            : 1;
  pieceCount_ = kSlicePieces + piecesFor(toCarve_.size(), kCarvingFramesPerPiece) +
                (carving_ ? 1 + piecesFor(toCarve_.size(), kRefiningFramesPerPiece) : 0) + completion + 1 +
                MeshTexturing::kPieces + 1;
}

MeshCursor::~MeshCursor() = default;

bool MeshCursor::advance() {
  switch (stage_) {
    case Stage::Slices:
      readSlices();
      break;
    case Stage::Surface:
      endMesher();
      break;
    case Stage::Carving:
      carveSome();
      break;
    case Stage::Refining:
      refineSome();
      break;
    case Stage::HullSurface:
      surfaceHull();
      break;
    case Stage::Bounding:
      bound();
      break;
    case Stage::Fusing:
      fuse();
      break;
    case Stage::Normals:
      prepareTexture();
      break;
    case Stage::TextureImage:
      fillTexture();
      break;
    case Stage::TextureMap:
      mapToTexture();
      break;
    case Stage::Done:
      return false;
  }
  ++piecesDone_;
  return !done();
}

float MeshCursor::fraction() const {
  return done() ? 1.0f : static_cast<float>(piecesDone_) / static_cast<float>(pieceCount_);
}

void MeshCursor::readSlices() {
  // Whatever drew since the last piece left its own GL state.
  resetGPGPUState();
  const int32_t count = std::min(kSlicesPerPiece, kVolumeSide - nextSlice_);
  int32_t z = nextSlice_;
  volume_.forSlices(nextSlice_, count, [&](const pnt& slice) {
    // A fused surface takes the edges themselves; the Mesher's mesh of them
    // stands in when the hull holds no surface.
    if (fused_) edges_->addSlice(z++, slice.child("data").rCa().as<uint16_t>());
    mesher_->onEvent(slice);
  });
  nextSlice_ += count;
  if (nextSlice_ == kVolumeSide) stage_ = Stage::Surface;
}

void MeshCursor::endMesher() {
  try {
    mesher_->onEvent(made_);
  } catch (const char*) {
    traceLabel("error create mesh");
    failed_ = true;
    stage_ = Stage::Done;
    return;
  }
  mesher_.reset();
  if (getDebugLevel() != 0) writeDebugObj(made_, debugObj_);
  const pnt& meshes = made_.child("meshes");
  if (meshes.rNsa().size() == 0) raiseError("[%s] not found", "meshes");
  mesh_ = meshes.item(0);
  stage_ = carving_ ? Stage::Carving : fused_ ? Stage::Fusing : hull() ? Stage::HullSurface : Stage::Normals;
}

void MeshCursor::carveSome() {
  const std::size_t count = std::min<std::size_t>(kCarvingFramesPerPiece, toCarve_.size() - carvedUpTo_);
  const auto first = toCarve_.begin() + static_cast<std::ptrdiff_t>(carvedUpTo_);
  carveFrames(*carving_, frames_, std::vector<int32_t>(first, first + static_cast<std::ptrdiff_t>(count)), shape_);
  carvedUpTo_ += count;
  if (carvedUpTo_ == toCarve_.size()) stage_ = Stage::Refining;
}

void MeshCursor::refineSome() {
  // The first piece finds the edge voxels alone.
  const std::size_t frames = refinePieces_++ == 0 ? 0 : kRefiningFramesPerPiece;
  if (!carving_->refine(frames)) stage_ = fused_ ? Stage::Fusing : Stage::HullSurface;
}

void MeshCursor::surfaceHull() {
  if (!surfacing_) surfacing_ = std::make_unique<HullSurfacing>(*hull());
  if (surfacing_->step()) return;
  hullSurface_ = surfacing_->surface();
  surfacing_.reset();
  stage_ = Stage::Bounding;
}

void MeshCursor::bound() {
  if (!bounding_)
    bounding_ = fusing_ ? std::make_unique<HullBounding>(mesh_, *hull(), hullSurface_, fusing_->support())
                        : std::make_unique<HullBounding>(mesh_, *hull(), hullSurface_);
  if (bounding_->step()) return;
  bounding_.reset();
  fusing_.reset();
  hullSurface_ = pnt();
  stage_ = Stage::Normals;
}

void MeshCursor::fuse() {
  if (!fusing_) fusing_ = std::make_unique<FusedSurfacing>(*hull(), edges_->sums(), edgeThreshold_);
  if (fusing_->step()) return;
  edges_.reset();
  // The fused surface fills the edge surface's holes where evidence
  // supports it; without a surface the edge surface stays as it is.
  pnt meshes;
  if (fusing_->mesh().find("meshes", meshes) && meshes.rNsa().size() != 0) {
    hullSurface_ = meshes.item(0);
    stage_ = Stage::Bounding;
    return;
  }
  fusing_.reset();
  stage_ = Stage::Normals;
}

// The texture coordinates, 0 until mapped, and without a frame to take the
// texture from the mesh keeps its shape untextured; else the normals of
// every vertex, the cameras of the texture frames and a blank image in the
// mesh, filled in place.
void MeshCursor::prepareTexture() {
  const pnt& mesh = mesh_;
  mesh.addArray("textc", cArray(tFloat, 3, mesh.child("vert").rCa().ny, 1));
  if (textureFrames_.empty()) {
    stage_ = Stage::Done;
    return;
  }
  const CubePlacement& cube = volume_.cube();
  for (const int32_t f : textureFrames_) {
    traceCount(stepTrace(), f, " Slotsind[stInd][poss]");
    cameras_.push_back(textureCamera(shape_.width, shape_.height, frames_.at(static_cast<std::size_t>(f)).pose, cube));
  }
  {
    const ScopeTimer timer("meshNormals", ScopeTimer::Shown::inStepTrace);
    const cArray& vert = mesh.child("vert").rCa();
    const cArray& verti = mesh.child("verti").rCa();
    if (!mesh.has("norm")) mesh.addArray("norm", vert);
    cArray& norm = mesh.child("norm").rCa();
    if (vert.type != tFloat || verti.type != tInt || norm.type != tFloat || norm.count() != vert.count())
      raiseError("texture mapping: bad mesh");
    accumulateVertexNormals(vert.as<float>(), vert.ny, verti.as<int32_t>(), verti.ny, norm.as<float>());
  }
  if (shape_.yuyv) mesh.addInt("RGBA", 1);
  texturing_ = std::make_unique<MeshTexturing>(mesh, frames_, bins_, textureFrames_, cameras_, shape_, cube,
                                               cube.sizeX / kVolumeSide);
  stage_ = Stage::TextureImage;
}

void MeshCursor::fillTexture() {
  if (!texturing_->step()) stage_ = Stage::TextureMap;
}

void MeshCursor::mapToTexture() {
  const pnt& mesh = mesh_;
  if (getDebugLevel() != 0) mesh.dump("before");
  texturing_->apply(mesh);
  texturing_.reset();
  if (getDebugLevel() != 0) mesh.dump("after");
  stage_ = Stage::Done;
}

}  // namespace quorel
