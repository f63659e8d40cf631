#pragma once
// The live preview in the window: the hull the frames have carved so far
// (scan/preview/), drawn in a square in the bottom right corner of the
// camera view. It is seen from kPreviewElevation above the page, and the
// window's trackball turns it as it turns the 3-D view from its home.
// Each face of the hull is coloured by how settled it is: from how many
// sides frames have seen its voxel against the page. A loose part (seen
// from few sides) is where the hull still stands fat over the object.
// Voxels that most frames saw beyond the page (high over it, against the
// table) or not at all are not drawn: the page tells nothing of them.
//
// Window pixels, y up (GL's window coordinates); mesh coordinates are
// board cells from the cube's corner, z up from the page.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/status/status_overlay.h"
#include "scan/preview/preview_hull.h"

namespace quorel {

inline constexpr Rgb kPreviewBackColour{20, 24, 34};      // the inset's box
inline constexpr Rgb kPreviewFloorColour{92, 96, 106};    // the cube's foot on the page
inline constexpr Rgb kPreviewLooseColour{240, 150, 50};   // a voxel seen against the page from few sides
inline constexpr Rgb kPreviewSettledColour{170, 205, 240};  // ... from many
// Sides (azimuth sectors of kViewSectors) from which a voxel seen counts as
// settled: three quarters of the way round.
inline constexpr int32_t kSettledSectors = 12;
// How far above the page the preview is seen from at the view's home,
// degrees: the hull's top and sides both show.
inline constexpr float kPreviewElevation = 30.0f;
inline constexpr double kPreviewBeyondPage = 0.5;

// Where the inset stands: its lower left corner and side, pixels.
struct InsetPlacement {
  int32_t x = 0, y = 0, side = 0;
};

// The inset in the bottom right corner of a width x height window, above
// a strip of `bottomMargin` pixels, sized to the window; nothing when the
// window is too small to hold it beside the coverage ring.
std::optional<InsetPlacement> previewPlacement(int32_t width, int32_t height, int32_t bottomMargin);

// The colour of a voxel seen against the page from `sectors` sides.
Rgb settledColour(int32_t sectors);

// A voxel of the hull that the preview draws: standing, and seen beyond the
// page (or not at all) by at most kPreviewBeyondPage of the frames carved
// with.
bool drawnVoxel(const PreviewHull& hull, int32_t i, int32_t j, int32_t k);

// The faces of the hull that show: every side of a drawn voxel with no
// drawn voxel beyond it, as quads in mesh coordinates, each with the
// normal of its voxel's surface (away from the drawn voxels about it, so
// that the staircase of faces is lit as one smooth surface) and the colour
// of its voxel (4 corners, 4 normals and 4 colours a quad, in the arrays'
// order).
struct HullFaces {
  std::vector<float> corners;   // x, y, z
  std::vector<float> normals;   // x, y, z
  std::vector<uint8_t> colours; // r, g, b
  int64_t quads() const { return static_cast<int64_t>(corners.size() / 12); }
};
HullFaces hullFaces(const PreviewHull& hull);

// Draws the hull into its inset. What it drew last is kept as a texture
// and shown again while the hull, the view and the inset stay as they were:
// a software renderer lights the hull's faces in milliseconds that a
// stream's frames need.
class PreviewInset {
 public:
  PreviewInset() = default;
  // With the GL context current (the texture goes with it).
  ~PreviewInset();
  PreviewInset(const PreviewInset&) = delete;
  PreviewInset& operator=(const PreviewInset&) = delete;

  // The hull in the inset `at` of a width x height window, turned as the
  // 3-D view's rotation `rotation` is turned from its home `home` (unit
  // quaternions x, y, z, w). Answers true when it drew the hull anew (its
  // faces made again when the hull changed), false when it showed the
  // picture kept. With the GL context current; leaves no texture,
  // lighting, depth test, blending or scissor on and the viewport over the
  // whole window.
  bool draw(const PreviewHull& hull, const InsetPlacement& at, const float rotation[4], const float home[4],
            int32_t width, int32_t height);

 private:
  // What a picture shows: the hull's version, the turn and the inset.
  struct View {
    uint64_t version = 0;
    std::array<float, 8> turn{};
    int32_t x = 0, y = 0, side = 0;
    bool operator==(const View&) const = default;
  };
  void render(const PreviewHull& hull, const InsetPlacement& at, const float rotation[4], const float home[4],
              int32_t width, int32_t height);
  void showKept(const InsetPlacement& at, int32_t width, int32_t height) const;

  uint64_t facesVersion_ = 0;  // of the hull the faces were made of; 0 none
  HullFaces faces_;
  uint32_t texture_ = 0;  // the picture kept; 0 none
  std::optional<View> kept_;
};

}  // namespace quorel
