/*
 * Writes a model tree as OBJ or DirectX X text. writeTo first collects and checks every mesh
 * through collectMeshes, then runs a format function that streams text through a TextOut buffer
 * into a sink. That sink is either an ostream or an AtomicFile that is committed only at the end.
 * Both formats list each mesh's vertices, optional per-vertex normals and triangles in the
 * writers' mesh order.
 */
#include "mesh/io/text_writers.h"

#include <charconv>
#include <functional>
#include <ostream>
#include <string_view>
#include <vector>

#include "quorel/atomic_file.h"
#include "quorel/error.h"
#include "mesh/mesh_tree.h"

namespace quorel {

namespace {

using Sink = std::function<void(const char* bytes, std::size_t size)>;

// Collects text and hands it to the sink in large blocks; flush() hands the rest.
class TextOut {
 public:
  // The extra 256 bytes leave room for the piece that pushes the buffer past the chunk size.
  explicit TextOut(Sink sink) : sink_(std::move(sink)) { buffer_.reserve(kChunk + 256); }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  TextOut& operator<<(std::string_view text) {
    buffer_.append(text);
    // A flush happens once 64 KiB has collected, so the sink receives blocks of about that size.
    if (buffer_.size() >= kChunk) flush();
    return *this;
  }
  TextOut& operator<<(char c) { return *this << std::string_view(&c, 1); }
  TextOut& operator<<(float v) {
    return number(
        std::to_chars(scratch_, scratch_ + sizeof scratch_, static_cast<double>(v), std::chars_format::general, 6));
  }
  TextOut& operator<<(int64_t v) { return number(std::to_chars(scratch_, scratch_ + sizeof scratch_, v)); }
  TextOut& operator<<(int32_t v) { return *this << static_cast<int64_t>(v); }

  void flush() {
    // The sink is called even when the buffer is empty.
    sink_(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  TextOut& number(std::to_chars_result r) {
    return *this << std::string_view(scratch_, static_cast<std::size_t>(r.ptr - scratch_));
  }

  Sink sink_;
  std::string buffer_;
  char scratch_[64];
};

struct MeshArrays {
  const cArray* vert;
  const cArray* verti;
  const cArray* norm;  // null unless one normal per vertex
};

// Checks every mesh before a byte is written.
std::vector<MeshArrays> collectMeshes(const pnt& root) {
  std::vector<MeshArrays> meshes;
  for (const pnt& mesh : writerMeshList(root)) {
    // shapedArray, checkIndices and checkFinite run for every mesh before any text is produced, so
    // a raised error leaves nothing written.
    MeshArrays m{&shapedArray(mesh, "vert", tFloat, 3), &shapedArray(mesh, "verti", tInt, 3), nullptr};
    checkIndices(*m.verti, m.vert->ny);
    checkFinite(*m.vert, "vert");
    const NsEntry* norm = mesh.rNs().findEntry("norm");
    if (norm != nullptr && norm->value.type() == tArray) {
      const cArray& n = norm->value.rCa();
      // Normals are kept only as one float triple per vertex. Any other "norm" is skipped and its
      // mesh is written without normals.
      if (n.type == tFloat && n.nx == 3 && n.nz == 1 && n.ny == m.vert->ny) {
        checkFinite(n, "norm");
        m.norm = &n;
      }
    }
    meshes.push_back(m);
  }
  return meshes;
}

void writeVectors(TextOut& out, std::string_view lead, const cArray& a) {
  const float* p = a.as<float>();
  // Each line ends with a space before its newline.
  for (int32_t i = 0; i < a.ny; ++i) out << lead << p[3 * i] << ' ' << p[3 * i + 1] << ' ' << p[3 * i + 2] << " \n";
}

void writeXVectors(TextOut& out, const cArray& a) {
  out << a.ny << ";\n";
  const float* p = a.as<float>();
  for (int32_t i = 0; i < a.ny; ++i) {
    // Entries are separated by "," and the last ends with ";", which closes the list.
    out << p[3 * i] << ';' << p[3 * i + 1] << ';' << p[3 * i + 2] << ';' << (i + 1 < a.ny ? ",\n" : ";\n");
  }
}

void writeXFaces(TextOut& out, const cArray& verti) {
  out << verti.ny << ";\n";
  const int32_t* t = verti.as<int32_t>();
  for (int32_t i = 0; i < verti.ny; ++i) {
    out << "3;" << t[3 * i] << ',' << t[3 * i + 1] << ',' << t[3 * i + 2] << ';' << (i + 1 < verti.ny ? ",\n" : ";\n");
  }
}

// The X header opens a frame with an identity transform; the final "} \n" in writeXText closes it.
constexpr std::string_view kXHeader =
    "xof 0302txt 0064\n"
    "# This DirectX file was written by a Pelto... product\n"
    "Header {\n\t1;\n\t0;\n\t1;\n\t}\n"
    "Frame Patient123 {\t\t\tFrameTransformMatrix {\t\t\t\t1.000000, 0.000000, 0.000000, 0.000000,"
    "\t\t\t\t0.000000, 1.000000, 0.000000, 0.000000,\t\t\t\t0.000000, 0.000000, 1.000000, 0.000000,"
    "\t\t\t\t0.000000, 0.000000, 0.000000, 1.000000;;\t\t\t}\t\t\t\n";

void writeObjText(const std::vector<MeshArrays>& meshes, TextOut& out) {
  // OBJ indices are 1-based and count across the whole file: after a first mesh of 4 vertices, the
  // second mesh's index 0 is written as 5.
  int64_t vertexOffset = 1;
  int64_t normalOffset = 1;
  int32_t k = 1;
  for (const MeshArrays& m : meshes) {
    out << "g patient" << k++ << " \n";
    writeVectors(out, "v ", *m.vert);
    if (m.norm != nullptr) writeVectors(out, "vn ", *m.norm);
    const int32_t* t = m.verti->as<int32_t>();
    for (int32_t i = 0; i < m.verti->ny; ++i) {
      out << 'f';
      for (int c = 0; c < 3; ++c) {
        out << ' ' << vertexOffset + t[3 * i + c];
        // A normal shares its vertex's local index, with a separate offset that advances only for
        // meshes that wrote normals.
        if (m.norm != nullptr) out << "//" << normalOffset + t[3 * i + c];
      }
      out << " \n";
    }
    vertexOffset += m.vert->ny;
    if (m.norm != nullptr) normalOffset += m.norm->ny;
  }
}

void writeXText(const std::vector<MeshArrays>& meshes, TextOut& out) {
  out << kXHeader;
  int32_t k = 1;
  for (const MeshArrays& m : meshes) {
    out << "Mesh Patient-" << k++ << " {\n";
    writeXVectors(out, *m.vert);
    writeXFaces(out, *m.verti);
    if (m.norm != nullptr) {
      out << "MeshNormals {\n";
      writeXVectors(out, *m.norm);
      // Normals are indexed per vertex, so the normal faces repeat the position faces.
      writeXFaces(out, *m.verti);
      out << "} \n";
    }
    out << "} \n";
  }
  // This closes the frame opened in kXHeader.
  out << "} \n";
}

// Checks the tree, then writes it through `sink`.
void writeTo(const pnt& root, void (*write)(const std::vector<MeshArrays>&, TextOut&), Sink sink) {
  const auto meshes = collectMeshes(root);
  TextOut out(std::move(sink));
  write(meshes, out);
  out.flush();
}

void writeToStream(const pnt& root, void (*write)(const std::vector<MeshArrays>&, TextOut&), std::ostream& stream) {
  writeTo(root, write,
          [&stream](const char* bytes, std::size_t size) { stream.write(bytes, static_cast<std::streamsize>(size)); });
  // The stream state is checked once, after all blocks have been written.
  if (!stream) raiseError("write error: the output stream failed");
}

void writeToFile(const pnt& root, void (*write)(const std::vector<MeshArrays>&, TextOut&), const std::string& path) {
  AtomicFile file(path);
  writeTo(root, write, [&file](const char* bytes, std::size_t size) { file.write(bytes, size); });
  // commit is reached only when checking and writing finished without raising.
  file.commit();
}

}  // namespace

void writeObj(const pnt& root, std::ostream& out) { writeToStream(root, writeObjText, out); }
void writeObj(const pnt& root, const std::string& path) { writeToFile(root, writeObjText, path); }
void writeX(const pnt& root, std::ostream& out) { writeToStream(root, writeXText, out); }
void writeX(const pnt& root, const std::string& path) { writeToFile(root, writeXText, path); }

}  // namespace quorel
