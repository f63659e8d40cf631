/*
 * Builds .3ds data in lib3ds's C structures and serialises it into memory. Each add function
 * allocates a lib3ds object, fills it and appends it at the tail of the file's list, so insertion
 * order is kept and the file owns it from then on; an object freed on failure is one not yet
 * linked. Node ids come from scanning the top-level node list. write3ds hands lib3ds a
 * MemoryStream through callbacks, and lib3ds seeks back within the bytes already written to patch
 * chunk lengths.
 */
#include "mesh/io/lib3ds_adapter.h"

#include <lib3ds/io.h>
#include <lib3ds/tracks.h>

#include <algorithm>
#include <cstring>

#include "quorel/error.h"

namespace quorel {

namespace {

// A seekable byte stream in memory that lib3ds writes into (it seeks back
// to fill in chunk sizes).
struct MemoryStream {
  std::string bytes;
  long position = 0;
  bool failed = false;
};

// lib3ds polls this; it reports any failed seek or read recorded on the stream.
Lib3dsBool streamError(void* self) { return static_cast<MemoryStream*>(self)->failed ? LIB3DS_TRUE : LIB3DS_FALSE; }

// Seeks only within the bytes written so far: a target before 0 or past the end marks the stream
// failed. With 10 bytes, SEEK_END with offset -4 moves to 6.
long streamSeek(void* self, long offset, Lib3dsIoSeek origin) {
  auto* s = static_cast<MemoryStream*>(self);
  const long base = origin == LIB3DS_SEEK_SET   ? 0
                    : origin == LIB3DS_SEEK_CUR ? s->position
                                                : static_cast<long>(s->bytes.size());
  const long target = base + offset;
  if (target < 0 || target > static_cast<long>(s->bytes.size())) {
    s->failed = true;
    return -1;
  }
  s->position = target;
  return 0;
}

long streamTell(void* self) { return static_cast<MemoryStream*>(self)->position; }

size_t streamRead(void* self, void*, size_t) {
  static_cast<MemoryStream*>(self)->failed = true;  // write-only
  return 0;
}

// Writes at the current position, overwriting earlier bytes and growing the buffer only as needed:
// with 10 bytes, 4 bytes at position 2 replace bytes 2..5 and the size stays 10; at position 8 the
// size becomes 12.
size_t streamWrite(void* self, const void* buffer, size_t size) {
  auto* s = static_cast<MemoryStream*>(self);
  const auto end = static_cast<size_t>(s->position) + size;
  if (s->bytes.size() < end) s->bytes.resize(end);
  std::memcpy(s->bytes.data() + s->position, buffer, size);
  s->position = static_cast<long>(end);
  return size;
}

struct IoDeleter {
  void operator()(Lib3dsIo* io) const { lib3ds_io_free(io); }
};

std::unique_ptr<Lib3dsIo, IoDeleter> openIo(MemoryStream& stream) {
  std::unique_ptr<Lib3dsIo, IoDeleter> io(
      lib3ds_io_new(&stream, streamError, streamSeek, streamTell, streamRead, streamWrite));
  if (!io) raiseError("lib3ds: out of memory");
  return io;
}

// Names over 63 bytes fail; zeroing the 64-byte field first leaves a terminator after any accepted
// name.
void copyName(char (&target)[64], std::string_view name) {
  if (name.size() > kMax3dsName)
    raiseError("name '%.*s' is longer than %zu bytes", static_cast<int>(name.size()), name.data(), kMax3dsName);
  std::memset(target, 0, sizeof target);
  std::memcpy(target, name.data(), name.size());
}

// One more than the largest id among top-level nodes, or 0 when there are none: ids 0 and 2 give
// 3.
Lib3dsWord nextNodeId(const Lib3dsFile& file) {
  Lib3dsWord next = 0;
  for (const Lib3dsNode* n = file.nodes; n != nullptr; n = n->next)
    next = std::max<Lib3dsWord>(next, static_cast<Lib3dsWord>(n->node_id + 1));
  return next;
}

// Appends at the end of the top-level node list (lib3ds 1.3's insert sorts).
void appendNode(Lib3dsFile& file, Lib3dsNode* node) {
  node->node_id = nextNodeId(file);
  node->parent_id = LIB3DS_NO_PARENT;
  node->parent = nullptr;
  node->next = nullptr;
  Lib3dsNode** tail = &file.nodes;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = node;
}

// Turns a null allocation result into an error.
template <class T>
T* checked(T* p) {
  if (p == nullptr) raiseError("lib3ds: out of memory");
  return p;
}

// Clip ranges of the exported camera, in model units.
constexpr float kCameraNear = 1.0f;
constexpr float kCameraFar = 10000.0f;

}  // namespace

File3ds newFile3ds() { return File3ds(checked(lib3ds_file_new())); }

Lib3dsMaterial* addMaterial3ds(Lib3dsFile& file, std::string_view name, std::string_view textureName) {
  Lib3dsMaterial* m = checked(lib3ds_material_new());
  // Names are copied before the material is linked, so a name that is too long frees it and leaves
  // the file unchanged.
  try {
    copyName(m->name, name);
    copyName(m->texture1_map.name, textureName);
  } catch (...) {
    lib3ds_material_free(m);
    throw;
  }
  m->texture1_map.percent = textureName.empty() ? 0.0f : 1.0f;
  // Append: keep the order of insertion.
  Lib3dsMaterial** tail = &file.materials;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = m;
  return m;
}

Lib3dsMesh* addMesh3ds(Lib3dsFile& file, std::string_view name, int64_t vertices, int64_t texels, int64_t faces) {
  if (vertices > kMax3dsItems || faces > kMax3dsItems || texels > kMax3dsItems) {
    raiseError(".3ds meshes hold at most %lld vertices and faces", static_cast<long long>(kMax3dsItems));
  }
  // The name is checked in a local buffer before lib3ds allocates, and the mesh stays owned by the
  // unique_ptr until all its lists exist, so any failure frees it and leaves the file unchanged.
  char probe[64];
  copyName(probe, name);
  std::unique_ptr<Lib3dsMesh, void (*)(Lib3dsMesh*)> mesh(checked(lib3ds_mesh_new(probe)), lib3ds_mesh_free);
  // A texel list is allocated only when texels > 0.
  if (!lib3ds_mesh_new_point_list(mesh.get(), static_cast<Lib3dsDword>(vertices)) ||
      !lib3ds_mesh_new_face_list(mesh.get(), static_cast<Lib3dsDword>(faces)) ||
      (texels > 0 && !lib3ds_mesh_new_texel_list(mesh.get(), static_cast<Lib3dsDword>(texels)))) {
    raiseError("lib3ds: out of memory");
  }
  Lib3dsMesh** tail = &file.meshes;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = mesh.release();
  return *tail;
}

void addMeshInstance3ds(Lib3dsFile& file, const Lib3dsMesh& mesh, std::string_view instance) {
  Lib3dsNode* node = checked(lib3ds_node_new_object());
  // The node is named after the mesh it instances.
  std::memcpy(node->name, mesh.name, sizeof node->name);
  try {
    copyName(node->data.object.instance, instance);
  } catch (...) {
    lib3ds_node_free(node);
    throw;
  }
  appendNode(file, node);
}

void addCamera3ds(Lib3dsFile& file, std::string_view name, const float position[3], const float target[3],
                  const float* positions, const int* frames, int keys) {
  char cameraName[64];
  copyName(cameraName, name);
  Lib3dsCamera* camera = checked(lib3ds_camera_new(cameraName));
  std::copy_n(position, 3, camera->position);
  std::copy_n(target, 3, camera->target);
  // lib3ds 1.3 leaves both clip ranges at 0, which other readers reject.
  camera->near_range = kCameraNear;
  camera->far_range = kCameraFar;
  // The camera is linked before its nodes are allocated, so a later allocation failure leaves it
  // owned by the file.
  Lib3dsCamera** tail = &file.cameras;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = camera;

  Lib3dsNode* cameraNode = checked(lib3ds_node_new_camera());
  std::memcpy(cameraNode->name, cameraName, sizeof cameraNode->name);
  appendNode(file, cameraNode);
  // The target node is appended after the camera node, so its id is one higher.
  Lib3dsNode* targetNode = checked(lib3ds_node_new_target());
  std::memcpy(targetNode->name, cameraName, sizeof targetNode->name);
  appendNode(file, targetNode);

  // Keys are appended in the given order, key k taking positions[3k..3k+2] at frames[k]; keys 0
  // leaves the track empty.
  Lib3dsLin3Key** keyTail = &cameraNode->data.camera.pos_track.keyL;
  for (int k = 0; k < keys; ++k) {
    Lib3dsLin3Key* key = checked(lib3ds_lin3_key_new());
    key->tcb.frame = frames[k];
    std::copy_n(positions + 3 * k, 3, key->value);
    *keyTail = key;
    keyTail = &key->next;
  }
}

std::string write3ds(Lib3dsFile& file) {
  MemoryStream stream;
  auto io = openIo(stream);
  // Both lib3ds's result and the stream's flag are checked, since a failed seek or read is
  // recorded on the stream.
  if (!lib3ds_file_write(&file, io.get()) || stream.failed) raiseError("Saving 3ds file failed");
  return std::move(stream.bytes);
}

}  // namespace quorel
