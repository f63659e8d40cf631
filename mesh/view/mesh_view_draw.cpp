// Drawing the model: display colours, buffers on first use, one
// glDrawElements per visible mesh.

#include <array>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

#include "mesh/mesh_tree.h"
#include "quorel/diag.h"
#include "mesh/view/lighting_program.h"
#include "mesh/view/mesh_view.h"
#include "quorel/error.h"
#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"

namespace quorel {

namespace {

using Colour = std::array<uint8_t, 3>;

// Outside select mode the selected mesh shows in this colour.
constexpr Colour kSelectedColour = {200, 16, 90};
// Meshes wider than this (x) and taller than this (y) get a blue colour.
constexpr float kLargeSizeX = 150.0f;
constexpr float kLargeSizeY = 130.0f;

// The mesh's display colour: its "color" (low 8 bits of each value), or one
// chosen now with the C library's rand() and kept in the tree.
Colour meshColour(const pnt& mesh) {
  pnt stored;
  if (mesh.find("color", stored)) {
    const cArray* c = stored.type() == tArray ? &stored.rCa() : nullptr;
    if (c != nullptr && c->type == tInt && c->count() >= 3) {
      const int32_t* v = c->as<int32_t>();
      return {static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2])};
    }
    mesh.remove("color");  // not a colour: choose a new one
  }
  int red = std::rand() % 256;
  int green = std::rand() % 256;
  int blue = std::rand() % 64;
  if (mesh.child("sizeX").rFloat() > kLargeSizeX && mesh.child("sizeY").rFloat() > kLargeSizeY) {
    red = std::rand() % 128;
    blue = 255;
    green = std::rand() % 128;
  }
  cArray colour(tInt, 3, 1, 1);
  colour.as<int32_t>()[0] = red;
  colour.as<int32_t>()[1] = green;
  colour.as<int32_t>()[2] = blue;
  mesh.addArray("color", colour);
  return {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
}

// `key` of the mesh as a per-vertex float triple array of `vertices` items.
const cArray& perVertexArray(const pnt& mesh, const char* key, int32_t vertices) {
  const cArray& a = shapedArray(mesh, key, tFloat, 3);
  if (a.ny != vertices) raiseError("[%s] has %d items for %d vertices", key, a.ny, vertices);
  return a;
}

// Positions, normals and (when present) texture coordinates, block after block.
GlBuffer buildVertexBuffer(const pnt& mesh) {
  const cArray& vert = shapedArray(mesh, "vert", tFloat, 3);
  const auto s = static_cast<std::size_t>(vert.count());
  const cArray& norm = perVertexArray(mesh, "norm", vert.ny);
  std::vector<float> blocks(3 * s);  // the texture block stays 0 without "textc"
  std::copy_n(vert.as<float>(), s, blocks.begin());
  std::copy_n(norm.as<float>(), s, blocks.begin() + static_cast<std::ptrdiff_t>(s));
  if (mesh.has("textc")) {
    const cArray& textc = perVertexArray(mesh, "textc", vert.ny);
    std::copy_n(textc.as<float>(), s, blocks.begin() + static_cast<std::ptrdiff_t>(2 * s));
  }
  GlBuffer buffer;
  buffer.load(GL_ARRAY_BUFFER_ARB, blocks.data(), blocks.size() * sizeof(float));
  return buffer;
}

void finishDrawing() {
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_LINE_STIPPLE);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  glext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

const void* byteOffset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

void MeshView::ensureBuffers(const pnt& mesh, int64_t verticesInForce) {
  const bool ownVertices = mesh.has("vert");
  if (owns(mesh, "vboi") && (!ownVertices || owns(mesh, "vbo"))) return;
  mesh.remove("vbo", false);
  mesh.remove("vboi", false);
  traceLabel("vboi");
  const cArray& verti = shapedArray(mesh, "verti", tInt, 3);
  checkIndices(verti, verticesInForce);  // never draw past the vertex buffer
  GlBuffer elements;
  elements.load(GL_ELEMENT_ARRAY_BUFFER_ARB, verti.data(), static_cast<std::size_t>(verti.byteSize()));
  std::optional<GlBuffer> vertices;
  if (ownVertices) vertices = buildVertexBuffer(mesh);
  glext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  if (vertices) {
    const GLuint name = vertices->name();
    buffers_.emplace(name, std::move(*vertices));
    mesh.addInt("vbo", static_cast<int32_t>(name));
  }
  const GLuint name = elements.name();
  buffers_.emplace(name, std::move(elements));
  mesh.addInt("vboi", static_cast<int32_t>(name));
}

void MeshView::draw(bool selectMode) {
  pnt meshes;
  if (!root.find("meshes", meshes)) return;
  try {
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetIntegerv(GL_VIEWPORT, viewport);
    drawMeshes(meshes.rNsa(), selectMode);
  } catch (const char*) {
    // A mesh that cannot be drawn ends this frame's drawing.
  } catch (const std::exception&) {
  }
  try {
    finishDrawing();
  } catch (const char*) {
  }
}

void MeshView::drawMeshes(const cNameSpaceArray& meshes, bool selectMode) {
  pnt rootVertices;
  int64_t floatsInForce = root.find("vert", rootVertices) ? rootVertices.rCa().count() : 0;
  GLuint bufferInForce = 0;
  bool texturedInForce = false;
  const Texture* image = texture_->slot(0);
  getGPU()->bindSource(0, image);
  program_->setUniformInt("image", 0);
  // A mesh without texture coordinates shows its lit colour at full
  // strength over a black texel, rather than the faint lit colour over
  // whatever texel the current texture coordinate hits.
  GLfloat ampl = 1.0f;
  const GLint amplLocation = program_->uniformLocation("ampl");
  if (amplLocation >= 0) glext::glGetUniformfvARB(program_->handle(), amplLocation, &ampl);

  for (std::size_t i = 0; i < meshes.size(); ++i) {
    const pnt& mesh = meshes[i];
    Colour colour = meshColour(mesh);
    const bool isSelected = static_cast<int64_t>(i) == selected;
    program_->setUniformInt("Selected", selectMode && isSelected ? 1 : 0);
    if (isSelected && !selectMode) colour = kSelectedColour;
    glColor3ub(colour[0], colour[1], colour[2]);

    const cArray& verti = mesh.child("verti").rCa();
    pnt vert;
    if (mesh.find("vert", vert)) floatsInForce = vert.rCa().count();
    ensureBuffers(mesh, floatsInForce / 3);
    if (mesh.has("vbo")) {
      bufferInForce = static_cast<GLuint>(mesh.child("vbo").rInt());
      texturedInForce = mesh.has("textc");
    }
    const bool visible = mesh.child("disablePaint").rInt() == paintState && verti.ny > minTriangles;
    if (!visible || bufferInForce == 0) continue;

    const auto s = static_cast<std::size_t>(floatsInForce);
    glext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<GLuint>(mesh.child("vboi").rInt()));
    glext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, bufferInForce);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, byteOffset(0));
    glNormalPointer(GL_FLOAT, 0, byteOffset(4 * s));
    if (texturedInForce) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(3, GL_FLOAT, 0, byteOffset(8 * s));
      glBindTexture(image->target, image->name());
      if (amplLocation >= 0) glext::glUniform1fARB(amplLocation, ampl);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      glBindTexture(image->target, 0);  // samples (0, 0, 0, 1)
      if (amplLocation >= 0) glext::glUniform1fARB(amplLocation, ampl / kLitColourWeight);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(verti.count()), GL_UNSIGNED_INT, byteOffset(0));
    QUOREL_GL_CHECK();
  }
  if (amplLocation >= 0) glext::glUniform1fARB(amplLocation, ampl);
  glBindTexture(image->target, image->name());
}

}  // namespace quorel
