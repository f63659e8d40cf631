#pragma once
// Small meshes built in code for the mesh tests.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "quorel/diag.h"
#include "quorel/settings.h"
#include "support/temp_dir.h"
#include "support/thrown.h"
#include "quorel/tree.h"

namespace quorel {

inline cArray floatArray(const std::vector<float>& values, int32_t nx = 3) {
  cArray a(tFloat, nx, static_cast<int32_t>(values.size() / nx), 1);
  for (std::size_t i = 0; i < values.size(); ++i) a.as<float>()[i] = values[i];
  return a;
}

inline cArray intArray(const std::vector<int32_t>& values, int32_t nx = 3) {
  cArray a(tInt, nx, static_cast<int32_t>(values.size() / nx), 1);
  for (std::size_t i = 0; i < values.size(); ++i) a.as<int32_t>()[i] = values[i];
  return a;
}

inline pnt makeMesh(const std::vector<float>& vert, const std::vector<int32_t>& verti) {
  pnt mesh = pnt::make(tNameSpace);
  mesh.addArray("vert", floatArray(vert));
  mesh.addArray("verti", intArray(verti));
  return mesh;
}

inline pnt makeRoot(std::initializer_list<pnt> meshes) {
  pnt root = pnt::make(tNameSpace);
  root.addString("name", "ROOT");
  cNameSpaceArray list;
  for (const pnt& m : meshes) list.push_back(m);
  root.addNsa("meshes", list);
  return root;
}

inline std::vector<float> floatsOf(const pnt& mesh, const char* key) {
  const cArray& a = mesh.child(key).rCa();
  return {a.as<float>(), a.as<float>() + a.count()};
}

inline std::vector<int32_t> intsOf(const pnt& mesh, const char* key) {
  const cArray& a = mesh.child(key).rCa();
  return {a.as<int32_t>(), a.as<int32_t>() + a.count()};
}

// A (cols + 1) x (rows + 1) vertex grid in z = 0 with two triangles per cell;
// `jitter` moves x and y by a deterministic amount below it.
inline pnt gridMesh(int cols, int rows, float jitter = 0.0f) {
  std::vector<float> v;
  std::vector<int32_t> t;
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= cols; ++c) {
      const float j1 = jitter * std::sin(static_cast<float>(r * 131 + c * 17));
      const float j2 = jitter * std::cos(static_cast<float>(r * 29 + c * 7));
      v.insert(v.end(), {static_cast<float>(c) + j1, static_cast<float>(r) + j2, 0.0f});
    }
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int32_t a = r * (cols + 1) + c, b = a + 1, d = a + cols + 1, e = d + 1;
      t.insert(t.end(), {a, b, e, a, e, d});
    }
  }
  return makeMesh(v, t);
}

// Icosahedron subdivided `levels` times onto the unit sphere, shared vertices.
pnt icosphere(int levels);

// Captures diag() output for the lifetime of the object.
class CapturedDiag {
 public:
  CapturedDiag() : redirect_(text_) {}
  std::string str() const { return text_.str(); }

 private:
  std::ostringstream text_;
  DiagRedirect redirect_;
};

// Diagnostics captured with the steps' trace lines shown (debug level 1,
// "-v"), for tests of what a step traces; the level is restored after.
class CapturedTrace : public CapturedDiag {
 public:
  CapturedTrace() : previous_(getDebugLevel()) { setDebugLevel(1); }
  ~CapturedTrace() { setDebugLevel(previous_); }
  CapturedTrace(const CapturedTrace&) = delete;
  CapturedTrace& operator=(const CapturedTrace&) = delete;

 private:
  int32_t previous_;
};

}  // namespace quorel
