#include "scan/pipeline/mesh_cursor.h"

#include <algorithm>
#include <random>
#include <utility>

#include "mesh/geometry.h"
#include "mesh/io/text_writers.h"
#include "mesh/triangle_mesh_tree.h"
#include "quorel/chain.h"
#include "quorel/diag.h"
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
  plan();
}

void MeshCursor::plan() {
  // The slices, the Mesher's end; with a hull its carving and refinement,
  // then the hull's surface or the fused surface, which the bound joins
  // with the Mesher's; the normals, the texture image, the texture
  // coordinates.
  plan_ = {{Step::Slices, kSlicePieces}, {Step::Surface, 1}};
  if (carving_) {
    plan_.push_back({Step::Carving, piecesFor(toCarve_.size(), kCarvingFramesPerPiece)});
    // The first piece of the refinement finds the edge voxels alone.
    plan_.push_back({Step::Refining, 1 + piecesFor(toCarve_.size(), kRefiningFramesPerPiece)});
    plan_.push_back(fused_ ? PlannedStep{Step::Fusing, FusedSurfacing::kPieces}
                           : PlannedStep{Step::HullSurface, HullSurfacing::kPieces});
    plan_.push_back({Step::Bounding, HullBounding::kPieces});
  }
  plan_.push_back({Step::Normals, 1});
  plan_.push_back({Step::TextureImage, MeshTexturing::kPieces});
  plan_.push_back({Step::TextureMap, 1});
  pieceCount_ = 0;
  for (const PlannedStep& s : plan_) pieceCount_ += s.pieces;
}

MeshCursor::~MeshCursor() = default;

bool MeshCursor::advance() {
  if (done()) return false;
  switch (plan_[at_].step) {
    case Step::Slices:
      readSlices();
      break;
    case Step::Surface:
      endMesher();
      break;
    case Step::Carving:
      carveSome();
      break;
    case Step::Refining:
      refineSome();
      break;
    case Step::HullSurface:
      surfaceHull();
      break;
    case Step::Bounding:
      bound();
      break;
    case Step::Fusing:
      fuse();
      break;
    case Step::Normals:
      prepareTexture();
      break;
    case Step::TextureImage:
      fillTexture();
      break;
    case Step::TextureMap:
      mapToTexture();
      break;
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
  if (nextSlice_ == kVolumeSide) nextStep();
}

void MeshCursor::endMesher() {
  try {
    mesher_->onEvent(made_);
  } catch (const char*) {
    traceLabel("error create mesh");
    failed_ = true;
    finish();
    return;
  }
  mesher_.reset();
  if (getDebugLevel() != 0) writeDebugObj(made_, debugObj_);
  mesh_ = meshOfRoot(made_);
  made_ = pnt();
  nextStep();
}

void MeshCursor::carveSome() {
  const std::size_t count = std::min<std::size_t>(kCarvingFramesPerPiece, toCarve_.size() - carvedUpTo_);
  const auto first = toCarve_.begin() + static_cast<std::ptrdiff_t>(carvedUpTo_);
  carveFrames(*carving_, frames_, std::vector<int32_t>(first, first + static_cast<std::ptrdiff_t>(count)), shape_);
  carvedUpTo_ += count;
  if (carvedUpTo_ == toCarve_.size()) nextStep();
}

void MeshCursor::refineSome() {
  // The first piece finds the edge voxels alone.
  const std::size_t frames = refinePieces_++ == 0 ? 0 : kRefiningFramesPerPiece;
  if (!carving_->refine(frames)) nextStep();
}

void MeshCursor::surfaceHull() {
  if (!surfacing_) surfacing_ = std::make_unique<HullSurfacing>(*hull());
  if (surfacing_->step()) return;
  hullSurface_ = surfacing_->surface();
  surfacing_.reset();
  nextStep();
}

void MeshCursor::bound() {
  if (!bounding_)
    bounding_ = fusing_ ? std::make_unique<HullBounding>(mesh_, *hull(), std::move(hullSurface_), fusing_->support())
                        : std::make_unique<HullBounding>(mesh_, *hull(), std::move(hullSurface_));
  if (bounding_->step()) return;
  bounding_.reset();
  fusing_.reset();
  hullSurface_ = {};
  nextStep();
}

void MeshCursor::fuse() {
  if (!fusing_) fusing_ = std::make_unique<FusedSurfacing>(*hull(), edges_->sums(), edgeThreshold_);
  if (fusing_->step()) return;
  edges_.reset();
  // Without a fused surface the bound adds nothing: the edge surface stays.
  hullSurface_ = fusing_->mesh();
  nextStep();
}

// The texture coordinates, 0 until mapped, and without a frame to take the
// texture from the mesh keeps its shape untextured; else the normals of
// every vertex, the cameras of the texture frames and a blank image in the
// mesh, filled in place.
void MeshCursor::prepareTexture() {
  mesh_.textureCoordinates.assign(mesh_.vertices.size(), Imath::V3f(0.0f));
  if (textureFrames_.empty()) {
    finish();
    return;
  }
  const CubePlacement& cube = volume_.cube();
  for (const int32_t f : textureFrames_) {
    traceCount(stepTrace(), f, " Slotsind[stInd][poss]");
    cameras_.push_back(textureCamera(shape_.width, shape_.height, frames_.at(static_cast<std::size_t>(f)).pose, cube));
  }
  {
    const ScopeTimer timer("meshNormals", ScopeTimer::Shown::inStepTrace);
    mesh_.normals.resize(mesh_.vertices.size());
    accumulateVertexNormals(flatFloats(mesh_.vertices).data(), static_cast<int>(mesh_.vertices.size()),
                            flatCorners(mesh_.triangles).data(), static_cast<int>(mesh_.triangles.size()),
                            flatFloats(mesh_.normals).data());
  }
  texturing_ = std::make_unique<MeshTexturing>(mesh_, frames_, bins_, textureFrames_, cameras_, shape_, cube,
                                               cube.sizeX / kVolumeSide);
  nextStep();
}

void MeshCursor::fillTexture() {
  if (!texturing_->step()) nextStep();
}

void MeshCursor::mapToTexture() {
  if (getDebugLevel() != 0) meshRoot(mesh_).child("meshes").item(0).dump("before");
  texturing_->apply(mesh_);
  texturing_.reset();
  if (getDebugLevel() != 0) meshRoot(mesh_).child("meshes").item(0).dump("after");
  nextStep();
}

}  // namespace quorel
