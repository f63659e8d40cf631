#include "app/status/preview_inset.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/scene/view_transform.h"
#include "scan/carve/voxel_grid.h"

namespace quorel {

namespace {

constexpr float kSidePerHeight = 0.36f;  // the inset's side, a share of the window's height
constexpr int32_t kSmallestSide = 96;    // pixels: smaller shows nothing worth seeing
constexpr int32_t kCornerGap = 12;       // pixels from the window's edges
constexpr float kFrameShare = 1.1f;      // the view's half width, by the cube's half diagonal
constexpr uint8_t kBackAlpha = 235;      // the camera frame shows faintly through the box (when drawn anew)
void* const kCaptionFont = GLUT_BITMAP_HELVETICA_12;
constexpr int32_t kCaptionInset = 8;     // pixels from the box's top left corner to the caption
constexpr int32_t kCaptionAscent = 10;
constexpr const char* kCaption = "Preview";
constexpr int32_t kSmoothing = 2;  // voxels about a face, along each axis, that its normal is taken over
// The light, from over the viewer's shoulder (eye coordinates, directional).
constexpr GLfloat kLightDirection[] = {0.35f, 0.55f, 1.0f, 0.0f};
constexpr GLfloat kLightDiffuse[] = {0.75f, 0.75f, 0.75f, 1.0f};
constexpr GLfloat kLightAmbient[] = {0.35f, 0.35f, 0.35f, 1.0f};

void colour(const Rgb& c) { glColor3ub(c.r, c.g, c.b); }

// The box and its caption, in window pixels.
void drawBox(const InsetPlacement& at, int32_t width, int32_t height) {
  beginOverlay(width, height);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4ub(kPreviewBackColour.r, kPreviewBackColour.g, kPreviewBackColour.b, kBackAlpha);
  glRecti(at.x, at.y, at.x + at.side, at.y + at.side);
  glDisable(GL_BLEND);
  glColor3ub(255, 255, 255);
  glRasterPos2i(at.x + kCaptionInset, at.y + at.side - kCaptionInset - kCaptionAscent);
  glutBitmapString(kCaptionFont, reinterpret_cast<const unsigned char*>(kCaption));
}

// The cube's foot on the page and its edges, unlit.
void drawCube(const CubePlacement& c) {
  colour(kPreviewFloorColour);
  glBegin(GL_QUADS);
  glVertex3f(0, 0, 0);
  glVertex3f(c.sizeX, 0, 0);
  glVertex3f(c.sizeX, c.sizeY, 0);
  glVertex3f(0, c.sizeY, 0);
  glEnd();
  glColor3ub(120, 124, 134);
  glBegin(GL_LINES);
  for (int edge = 0; edge < 12; ++edge) {
    // Edge `edge` runs along axis edge / 4 from the corner its other two
    // bits pick.
    const int axis = edge / 4, bits = edge % 4;
    std::array<float, 3> from{}, size{c.sizeX, c.sizeY, c.sizeZ};
    from[static_cast<std::size_t>((axis + 1) % 3)] = (bits & 1) != 0 ? size[static_cast<std::size_t>((axis + 1) % 3)] : 0;
    from[static_cast<std::size_t>((axis + 2) % 3)] = (bits & 2) != 0 ? size[static_cast<std::size_t>((axis + 2) % 3)] : 0;
    std::array<float, 3> to = from;
    to[static_cast<std::size_t>(axis)] = size[static_cast<std::size_t>(axis)];
    glVertex3f(from[0], from[1], from[2]);
    glVertex3f(to[0], to[1], to[2]);
  }
  glEnd();
}

void drawFaces(const HullFaces& faces) {
  if (faces.quads() == 0) return;
  // The quads' windings are not kept outward: every face is lit by its
  // normal alone, as a front face.
  GLint twoSided = GL_FALSE;
  glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
  glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, faces.corners.data());
  glNormalPointer(GL_FLOAT, 0, faces.normals.data());
  glColorPointer(3, GL_UNSIGNED_BYTE, 0, faces.colours.data());
  glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(4 * faces.quads()));
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHT0);
  glDisable(GL_LIGHTING);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSided);
}

}  // namespace

std::optional<InsetPlacement> previewPlacement(int32_t width, int32_t height, int32_t bottomMargin) {
  const auto side = static_cast<int32_t>(kSidePerHeight * static_cast<float>(height));
  if (side < kSmallestSide || side + 2 * kCornerGap + bottomMargin > height || 2 * (side + 2 * kCornerGap) > width)
    return std::nullopt;
  return InsetPlacement{width - kCornerGap - side, bottomMargin + kCornerGap, side};
}

Rgb settledColour(int32_t sectors) {
  const float t = std::clamp(static_cast<float>(sectors) / kSettledSectors, 0.0f, 1.0f);
  const auto mix = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); };
  return Rgb{mix(kPreviewLooseColour.r, kPreviewSettledColour.r), mix(kPreviewLooseColour.g, kPreviewSettledColour.g),
             mix(kPreviewLooseColour.b, kPreviewSettledColour.b)};
}

bool drawnVoxel(const PreviewHull& hull, int32_t i, int32_t j, int32_t k) {
  return hull.occupied(i, j, k) && hull.framesBeyondPage(i, j, k) <= kPreviewBeyondPage * hull.frames();
}

namespace {

// The drawn voxels of a hull, and the normal and colour of a voxel's faces.
class DrawnVoxels {
 public:
  explicit DrawnVoxels(const PreviewHull& hull) : hull_(hull), n_(hull.side()), drawn_(hull.side()), near_(hull.side()) {
    for (int32_t k = 0; k < n_; ++k)
      for (int32_t j = 0; j < n_; ++j)
        for (int32_t i = 0; i < n_; ++i) drawn_.at(i, j, k) = drawnVoxel(hull, i, j, k) ? 1 : 0;
    // The drawn voxels within kSmoothing of each (at most 125: a byte).
    near_.cells = drawn_.cells;
    separable<uint8_t>(near_, kSmoothing, 0, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + b); });
  }
  bool drawn(int32_t i, int32_t j, int32_t k) const { return drawn_.inside(i, j, k) && drawn_.at(i, j, k) != 0; }
  // Down the slope of the drawn voxels about (i, j, k), towards the empty
  // ones: neither the normal nor the colour (the mean of the voxels about
  // it) shows each voxel's own noise. Zero on a flat count.
  std::array<float, 3> normal(int32_t i, int32_t j, int32_t k) const {
    const auto count = [&](int32_t a, int32_t b, int32_t c) {
      return near_.inside(a, b, c) ? static_cast<float>(near_.at(a, b, c)) : 0.0f;
    };
    std::array<float, 3> down{count(i - 1, j, k) - count(i + 1, j, k), count(i, j - 1, k) - count(i, j + 1, k),
                              count(i, j, k - 1) - count(i, j, k + 1)};
    const float length = std::sqrt(down[0] * down[0] + down[1] * down[1] + down[2] * down[2]);
    if (length > 0)
      for (float& e : down) e /= length;
    return down;
  }
  Rgb colour(int32_t i, int32_t j, int32_t k) const {
    int32_t sectors = 0, near = 0;
    for (int32_t dk = -1; dk <= 1; ++dk)
      for (int32_t dj = -1; dj <= 1; ++dj)
        for (int32_t di = -1; di <= 1; ++di)
          if (drawn(i + di, j + dj, k + dk)) sectors += hull_.sectorsSeen(i + di, j + dj, k + dk), ++near;
    return settledColour((sectors + near / 2) / std::max(near, 1));
  }

 private:
  const PreviewHull& hull_;
  int32_t n_;
  Grid<uint8_t> drawn_;  // 1: drawn
  Grid<uint8_t> near_;   // drawn voxels within kSmoothing along each axis
};

}  // namespace

HullFaces hullFaces(const PreviewHull& hull) {
  const int32_t n = hull.side();
  const CubePlacement& c = hull.cube();
  const std::array<float, 3> voxel{c.sizeX / static_cast<float>(n), c.sizeY / static_cast<float>(n),
                                   c.sizeZ / static_cast<float>(n)};
  const DrawnVoxels voxels(hull);
  HullFaces faces;
  // About a face per standing voxel of a thin hull: fewer allocations.
  const auto expected = static_cast<std::size_t>(std::min<int64_t>(hull.occupiedCount(), int64_t{1} << 18));
  faces.corners.reserve(12 * expected), faces.normals.reserve(12 * expected), faces.colours.reserve(12 * expected);
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) {
        if (!voxels.drawn(i, j, k)) continue;
        const std::array<int32_t, 3> at{i, j, k};
        std::optional<std::array<float, 3>> normal;  // of the voxel's surface, once it has a face
        Rgb rgb{};
        for (int side = 0; side < 6; ++side) {
          const int axis = side / 2, sign = side % 2 == 0 ? -1 : 1;
          std::array<int32_t, 3> next = at;
          next[static_cast<std::size_t>(axis)] += sign;
          if (voxels.drawn(next[0], next[1], next[2])) continue;
          if (!normal) normal = voxels.normal(i, j, k), rgb = voxels.colour(i, j, k);
          std::array<float, 3> faceNormal = *normal;
          if (faceNormal == std::array<float, 3>{}) faceNormal[static_cast<std::size_t>(axis)] = static_cast<float>(sign);
          // The face's plane along `axis`, its corners round the other two.
          const auto a = static_cast<std::size_t>(axis), b = static_cast<std::size_t>((axis + 1) % 3),
                     d = static_cast<std::size_t>((axis + 2) % 3);
          for (int corner = 0; corner < 4; ++corner) {
            std::array<float, 3> p{};
            p[a] = static_cast<float>(at[a] + (sign > 0 ? 1 : 0)) * voxel[a];
            p[b] = static_cast<float>(at[b] + (corner == 1 || corner == 2 ? 1 : 0)) * voxel[b];
            p[d] = static_cast<float>(at[d] + (corner >= 2 ? 1 : 0)) * voxel[d];
            faces.corners.insert(faces.corners.end(), p.begin(), p.end());
            faces.normals.insert(faces.normals.end(), faceNormal.begin(), faceNormal.end());
            faces.colours.insert(faces.colours.end(), {rgb.r, rgb.g, rgb.b});
          }
        }
      }
  return faces;
}

PreviewInset::~PreviewInset() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
}

bool PreviewInset::draw(const PreviewHull& hull, const InsetPlacement& at, const float rotation[4],
                        const float home[4], int32_t width, int32_t height) {
  View view{hull.version(), {}, at.x, at.y, at.side};
  std::copy(rotation, rotation + 4, view.turn.begin());
  std::copy(home, home + 4, view.turn.begin() + 4);
  if (kept_ == view) {
    showKept(at, width, height);
    return false;
  }
  render(hull, at, rotation, home, width, height);
  // Kept from the frame drawn so far: the inset's pixels as they stand.
  if (texture_ == 0) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, at.x, at.y, at.side, at.side, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  kept_ = view;
  return true;
}

void PreviewInset::showKept(const InsetPlacement& at, int32_t width, int32_t height) const {
  beginOverlay(width, height);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex2i(at.x, at.y);
  glTexCoord2f(1, 0), glVertex2i(at.x + at.side, at.y);
  glTexCoord2f(1, 1), glVertex2i(at.x + at.side, at.y + at.side);
  glTexCoord2f(0, 1), glVertex2i(at.x, at.y + at.side);
  glEnd();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
}

void PreviewInset::render(const PreviewHull& hull, const InsetPlacement& at, const float rotation[4],
                          const float home[4], int32_t width, int32_t height) {
  if (hull.version() != facesVersion_) {
    faces_ = hullFaces(hull);
    facesVersion_ = hull.version();
  }
  drawBox(at, width, height);
  const CubePlacement& c = hull.cube();
  const double r = kFrameShare * 0.5 * std::sqrt(c.sizeX * c.sizeX + c.sizeY * c.sizeY + c.sizeZ * c.sizeZ);
  glViewport(at.x, at.y, at.side, at.side);
  glScissor(at.x, at.y, at.side, at.side);
  glEnable(GL_SCISSOR_TEST);
  glClear(GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-r, r, -r, r, -4 * r, 4 * r);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glLightfv(GL_LIGHT0, GL_POSITION, kLightDirection);  // in eye coordinates
  // The view's turn from its home, then the page seen from above, z up.
  const AngleAxis turn = rotationAngleAxis(rotation), from = rotationAngleAxis(home);
  glRotatef(turn.degrees, turn.axis.x, turn.axis.y, turn.axis.z);
  glRotatef(-from.degrees, from.axis.x, from.axis.y, from.axis.z);
  glRotatef(kPreviewElevation - 90.0f, 1, 0, 0);
  glTranslatef(-c.sizeX / 2, -c.sizeY / 2, -c.sizeZ / 2);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  drawCube(c);
  drawFaces(faces_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
}

}  // namespace quorel
