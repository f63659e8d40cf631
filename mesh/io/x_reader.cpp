/*
 * Parses a .x text by pulling tokens in a loop that ends only when something is thrown. In
 * dispatch mode each token opens a frame, starts a template, skips a declaration or unknown
 * object, or moves the brace depth. In collect mode, numbers pile up in numbers_ until a
 * non-number token arrives; that token is put back for dispatch, and finishOrSkipTemplate turns
 * the numbers into arrays through XNumbers. nodes_[0..level_] is the stack of open frames, and
 * each frame's FRAMETABS holds the brace depth at which it opened, so closeBrace pops it on the
 * matching '}'. parse maps the thrown "End of file" and other errors to its return value.
 */
#include "mesh/io/x_reader.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "quorel/diag.h"
#include "quorel/error.h"
#include "mesh/io/x_templates.h"

namespace quorel {

namespace {

// Deepest indentation the outline prints: beyond it every line is indented
// alike, so deeply nested braces cannot make the output grow with the
// square of the input.
constexpr int kMaxOutlineIndent = 32;

// Writes three spaces per level; n can be negative after stray '}', and then nothing is written.
void printIndent(int n) {
  for (int i = 0; i < std::min(n, kMaxOutlineIndent); ++i) stepTrace() << "   ";
}

// The name used in the outline, in skip messages and as the prefix of XNumbers errors; code 1 (no
// template, or a Header) and any other code fall to "Header".
const char* templateName(int code) {
  switch (code) {
    case kXMaterial: return "Material";
    case kXMesh: return "Mesh";
    case kXMeshNormals: return "MeshNormals";
    case kXMeshTextureCoords: return "MeshTextureCoords";
    case kXMeshMaterialList: return "MeshMaterialList";
    case kXFrameTransformMatrix: return "FrameTransformMatrix";
    default: return "Header";
  }
}

// The list under `key` of `node`, made empty when absent.
cNameSpaceArray& listOf(const pnt& node, const char* key) {
  // Adding the empty list first means a node's first material, mesh or frame creates the key, and
  // callers can push without checking for it.
  if (!node.has(key)) node.addNsa(key, cNameSpaceArray{});
  return node.child(key).rNsa();
}

// Keyword codes are 1..9 in XTokenCode order, so one range test covers Header through
// TextureFilename.
bool isKeyword(int type) { return type >= kXHeader && type <= kXTextureFilename; }

// Replaces "End of file" in error() when the input ended with a template still collecting or
// braces still open.
constexpr const char* kUnexpectedEnd = "unexpected end of file inside a template";

}  // namespace

// Both constructors seed nodes_ with one empty root namespace at level 0, so the root is the
// current node until a Frame opens.
XFileReader::XFileReader(const std::string& fileName)
    : tokens_(std::make_unique<XTokenStream>(fileName.c_str())), nodes_{pnt::make(tNameSpace)} {}

XFileReader::XFileReader(std::unique_ptr<std::istream> in)
    : tokens_(std::make_unique<XTokenStream>(std::move(in))), nodes_{pnt::make(tNameSpace)} {}

int XFileReader::parse(pnt& root) {
  // root shares the tree before reading starts, so whatever was attached before a failure stays
  // reachable through it.
  root = nodes_[0];
  try {
    current().addString("name", "ROOT");
    // The root records brace depth 0 as a frame would, so a '}' that returns the depth to 0 at
    // level 0 only removes this entry.
    current().addInt("FRAMETABS", frameDepth_);
    // run never returns normally; every parse leaves through one of the handlers below.
    run();
  } catch (const char* message) {
    std::cerr << " error=!!!" << message << "\n";
    // A clean end needs no template collecting (mode_ 1) and no brace left open; a file cut after
    // a Mesh's numbers but before its '}' is still in mode 2 and gives kUnexpectedEnd.
    const bool cleanEnd = std::string_view(message) == "End of file" && mode_ == 1 && frameDepth_ <= 0;
    if (cleanEnd) return 0;
    error_ = std::string_view(message) == "End of file" ? kUnexpectedEnd : message;
  } catch (...) {
    error_ = "unknown error";
  }
  // An errorLine_ already set by finishOrSkipTemplate is kept; otherwise the line the scanner
  // reached is reported.
  if (errorLine_ == 0) errorLine_ = tokens_->line();
  return -1;
}

std::string XFileReader::nodeName() {
  XToken token = tokens_->nextToken();
  if (token.type == kXIdentifier) return token.text;
  if (isKeyword(token.type)) {
    // Exporters name objects after keywords ("Material Material {"): a
    // keyword is a name when the template's brace follows it.
    XToken after = tokens_->nextToken();
    if (after.type == '{') {
      tokens_->putBack(std::move(after));
      return token.text;
    }
    // Both tokens go back in read order, keyword first, so dispatch next sees the keyword as a
    // template of its own.
    tokens_->putBack(std::move(token));
    tokens_->putBack(std::move(after));
    return "_EmptyName";
  }
  // Anything else, typically the template's '{', stays in the stream, so collect or dispatch
  // counts it.
  tokens_->putBack(std::move(token));
  return "_EmptyName";
}

bool XFileReader::referenceFollows() {
  XToken token = tokens_->nextToken();
  const bool closes = token.type == '}';
  tokens_->putBack(std::move(token));
  return closes;
}

// name persists across iterations: dispatch sets it when a template starts, and
// finishOrSkipTemplate reads it after the last number.
void XFileReader::run() {
  std::string name;
  for (;;) {
    const XToken token = tokens_->nextToken();
    if (mode_ == 2) {
      collect(token);
      // collect switched back to dispatch mode; the token that ended the numbers was put back, so
      // it is dispatched on the next pass, after the template is finished.
      if (mode_ == 1) finishOrSkipTemplate(name);
    } else {
      dispatch(token, name);
    }
  }
}

void XFileReader::collect(const XToken& token) {
  switch (token.type) {
    case kXNumber:
      // Records the line first, so position i of lineGaps_ matches position i of numbers_.
      noteNumberLine(token.line);
      numbers_.push_back(std::strtod(token.text.c_str(), nullptr));
      return;
    case ';':
    case ',': return;
    // The template's own '{' arrives here, after startTemplate, so templateDepth_ holds the depth
    // outside it.
    case '{': ++frameDepth_; return;
    // Any other token (a '}', a nested keyword, a string) ends collection, so a nested MeshNormals
    // finishes its parent Mesh first, which is what lets lastMesh find that mesh.
    default: tokens_->putBack(token); mode_ = 1;
  }
}

void XFileReader::finishOrSkipTemplate(const std::string& name) {
  // XNumbers only refers to numbers_, which must therefore stay unchanged until the template is
  // finished.
  const XNumbers numbers(numbers_, templateName(templateCode_));
  try {
    finishTemplate(name, numbers);
  } catch (const XTooFewNumbers&) {
    // A short template costs only itself: drop it with its nested blocks
    // and keep reading the file.
    printIndent(frameDepth_);
    diag() << "skipped " << templateName(templateCode_) << " " << name << ": too few numbers\n";
    // The token that ended collection is still pending and is read first; reading stops at the '}'
    // that brings the depth back to templateDepth_, so a Mesh with a nested MeshNormals block is
    // consumed through its own closing brace.
    skipToDepth(templateDepth_);
  } catch (const char*) {
    // failedAt is empty when the raise came from the tree (such as a second "ftm" on one frame)
    // rather than from a number, and then the template's keyword line is reported.
    const std::optional<std::size_t> at = numbers.failedAt();
    errorLine_ = at ? lineOfNumber(*at) : templateLine_;
    throw;
  }
  numbers_.clear();
  templateCode_ = 1;
}

void XFileReader::noteNumberLine(int line) {
  const int gap = line - lastNumberLine_;
  lastNumberLine_ = line;
  if (gap < kBigLineGap) {
    lineGaps_.push_back(static_cast<uint8_t>(gap));
  } else {
    lineGaps_.push_back(kBigLineGap);
    bigLineGaps_.push_back(gap);
  }
}

// Adds the gaps up to and including position, taking one bigLineGaps_ entry per sentinel in order;
// in the example above, position 2 gives 10 + 1 + 0 + 389 = 400.
int XFileReader::lineOfNumber(std::size_t position) const {
  int line = templateLine_;
  std::size_t big = 0;
  for (std::size_t i = 0; i <= position && i < lineGaps_.size(); ++i) {
    line += lineGaps_[i] == kBigLineGap ? bigLineGaps_[big++] : lineGaps_[i];
  }
  return line;
}

void XFileReader::finishTemplate(const std::string& name, const XNumbers& numbers) {
  switch (templateCode_) {
    case kXMaterial: {
      // Numbers beyond the eleventh are ignored; the material is stored as tFloat 11 x 1 under
      // "material" of the current frame or root.
      numbers.need(11);
      cArray props = numbers.floats(0, 11, 1);
      traceCount(stepTrace(), 1, " 1");
      pnt material = pnt::make(tNameSpace);
      material.addString("name", name);
      material.addArray("matprop", props);
      listOf(current(), "material").push_back(material);
      break;
    }
    case kXMesh:
    case kXMeshNormals: {
      cArray points, triangles;
      int32_t declared = 0;
      // declared is the face count as written; triangles can have more rows, since a face of c
      // corners gives c - 2.
      numbers.geometry(points, triangles, declared);
      const bool isMesh = templateCode_ == kXMesh;
      // A mesh enters "meshes" only complete, so a skipped one leaves no trace.
      pnt mesh = isMesh ? pnt::make(tNameSpace) : lastMesh();
      if (isMesh) mesh.addString("name", name);
      // For MeshNormals the points are the normals and the faces index them, so "normi" rows are
      // checked against the normal count, not against "vert".
      mesh.addArray(isMesh ? "vert" : "norm", points);
      traceCount(stepTrace(), declared, " nind");
      mesh.addArray(isMesh ? "verti" : "normi", triangles);
      if (isMesh) listOf(current(), "meshes").push_back(mesh);
      break;
    }
    case kXMeshTextureCoords: {
      // Each coordinate pair takes two numbers, so T is bounded by half the count; "2; 0,0; 1,1"
      // gives 5 numbers and T = 2, and it needs positions 1..4.
      const int32_t t = numbers.count(0, static_cast<int64_t>(numbers.size() / 2));
      lastMesh().addArray("text", numbers.floats(1, 2, t));
      break;
    }
    case kXMeshMaterialList: {
      // The material count only bounds the indices that follow; with 0 materials, any index
      // raises.
      const int32_t materials = numbers.count(0, INT32_MAX);
      const int32_t k = numbers.count(1, static_cast<int64_t>(numbers.size()));
      // "2; 3; 0,1,1" needs 5 numbers and accepts only indices 0 and 1.
      numbers.need(2 + static_cast<std::size_t>(k));
      cArray texi(tInt, 1, k, 1);
      for (int32_t i = 0; i < k; ++i) texi.as<int32_t>()[i] = numbers.index(2 + static_cast<std::size_t>(i), materials);
      const pnt mesh = lastMesh();
      mesh.addInt("numberOfMaterials", materials);
      mesh.addArray("texi", texi);
      break;
    }
    case kXFrameTransformMatrix: {
      // Sixteen floats in file order, stored as tFloat 16 x 1 on the current frame, or on the root
      // for a matrix outside any frame.
      cArray matrix = numbers.floats(0, 16, 1);
      for (int i = 0; i < 16; ++i) traceCount(stepTrace(), matrix.as<float>()[i], " pnt[" + std::to_string(i) + "]");
      current().addArray("ftm", matrix);
      break;
    }
    // Header numbers (code 1) are collected only to be dropped.
    default: break;
  }
  traceCount(stepTrace(), numbers_.size(), " flt_vec.size()");
}

// Normals, texture coordinates and material lists attach to the last mesh of the current node;
// arrays added through the returned pnt reach that mesh in the list, as the callers in
// finishTemplate rely on.
pnt XFileReader::lastMesh() const {
  cNameSpaceArray& meshes = current().child("meshes").rNsa();
  if (meshes.empty()) raiseError("[%s] not found", "meshes");
  return meshes[meshes.size() - 1];
}

void XFileReader::dispatch(const XToken& token, std::string& name) {
  // Resets the per-template buffers and remembers the depth and line before the template's '{'
  // arrives, then switches to collect mode.
  const auto startTemplate = [this, &token](int code, const std::string& outline) {
    numbers_.clear();
    lineGaps_.clear();
    bigLineGaps_.clear();
    templateLine_ = lastNumberLine_ = token.line;
    printIndent(frameDepth_);
    stepTrace() << outline << "\n";
    templateCode_ = code;
    templateDepth_ = frameDepth_;
    mode_ = 2;
  };
  if (isKeyword(token.type) && referenceFollows()) {
    // "{ Material }": a reference to an object by its name, not a template.
    printIndent(frameDepth_);
    stepTrace() << token.text << "\n";
    return;
  }
  switch (token.type) {
    case kXHeader:
      // Header numbers are collected under code 1 and dropped when it finishes.
      name = nodeName();
      startTemplate(1, "Header");
      break;
    // The frame node is created before its '{' is read, so FRAMETABS records the depth outside the
    // frame.
    case kXFrame: openFrame(nodeName()); break;
    case kXMaterial:
    case kXMeshNormals:
    case kXMeshTextureCoords:
    case kXMeshMaterialList:
      name = nodeName();
      startTemplate(token.type, token.text + " " + name);
      break;
    case kXMesh:
      name = nodeName();
      startTemplate(kXMesh, "Mesh " + name);
      break;
    case kXFrameTransformMatrix:
      name = nodeName();  // a matrix's name ("relative") names nothing in the tree
      startTemplate(kXFrameTransformMatrix, "FrameTransformMatrix");
      break;
    // Its braces and quoted file name pass through dispatch like other tokens; they are printed
    // but not stored.
    case kXTextureFilename:
      printIndent(frameDepth_);
      stepTrace() << "TextureFilename\n";
      break;
    case kXIdentifier:
      // A template declaration describes a layout and holds no data.
      if (token.text == "template") {
        skipTemplateDeclaration();
        break;
      }
      // When no object body follows, the identifier falls through and is printed like a string.
      if (skipUnknownObject(token)) break;
      [[fallthrough]];
    case kXString:
      printIndent(frameDepth_);
      stepTrace() << token.text << "\n";
      break;
    // The braces of every block, not only frames, move frameDepth_, which is why frames compare
    // depths rather than count '}'.
    case '{':
      stepTrace() << "{";
      ++frameDepth_;
      break;
    case '}': closeBrace(); break;
    default: break;  // numbers and other punctuation between templates
  }
}

void XFileReader::openFrame(const std::string& name) {
  // This bounds level_, and with it the size of nodes_ and the nesting of the tree.
  if (level_ >= kMaxFrameDepth) raiseError("frames nested deeper than %d", kMaxFrameDepth);
  pnt frame = pnt::make(tNameSpace);
  frame.addString("name", name);
  frame.addInt("FRAMETABS", frameDepth_);
  listOf(current(), "frames").push_back(frame);
  ++level_;
  // Resizing to level_ + 1 also drops slots left over from deeper frames closed earlier.
  nodes_.resize(static_cast<std::size_t>(level_) + 1);
  nodes_[static_cast<std::size_t>(level_)] = frame;
  printIndent(frameDepth_);
  stepTrace() << "Frame " << name << "\n";
}

void XFileReader::closeBrace() {
  stepTrace() << "}";
  --frameDepth_;
  traceCount(stepTrace(), frameDepth_, " frametabs");
  const NsEntry* tabs = current().rNs().findEntry("FRAMETABS");
  if (tabs == nullptr) return;
  traceCount(stepTrace(), tabs->value.rInt(), " CURRENT[\"FRAMETABS\"].rInt()");
  // Only the '}' that brings the depth back to where the frame opened closes it: a Frame at depth
  // 0, then its '{' gives 1, a Mesh '{' gives 2, the Mesh '}' gives 1 (ignored), and the Frame '}'
  // gives 0 and closes the frame.
  if (tabs->value.rInt() != frameDepth_) return;
  // Removing FRAMETABS marks the frame closed, so frames still open at the end keep theirs; the
  // root at level 0 is never popped.
  current().remove("FRAMETABS");
  if (level_ > 0) nodes_[static_cast<std::size_t>(level_--)].clear();
}

// Reads raw tokens, pending ones first, without dispatching them, so nothing skipped reaches the
// tree or the outline.
void XFileReader::skipToDepth(int depth) {
  while (frameDepth_ > depth) {
    const int type = tokens_->nextToken().type;
    if (type == '{') ++frameDepth_;
    if (type == '}') --frameDepth_;
  }
}

bool XFileReader::skipUnknownObject(const XToken& identifier) {
  // peek keeps the tokens, so returning false consumes nothing; "SkinWeights {" is unnamed and
  // "AnimationSet walk {" is named.
  const int after = tokens_->peek(0).type;
  const bool named = after == kXIdentifier || isKeyword(after);
  if (tokens_->peek(named ? 1 : 0).type != '{') return false;
  const std::string name = named ? tokens_->nextToken().text : std::string();
  tokens_->nextToken();  // the object's '{'
  printIndent(frameDepth_);
  stepTrace() << identifier.text << (named ? " " : "") << name << " (not read)\n";
  // The depth counts this object's '{' before skipping, so skipToDepth stops at its matching '}'
  // with nested blocks consumed.
  const int depth = frameDepth_++;
  skipToDepth(depth);
  return true;
}

void XFileReader::skipTemplateDeclaration() {
  const std::string name = nodeName();
  printIndent(frameDepth_);
  stepTrace() << "template " << name << "\n";
  // A local depth is used because the declaration's braces never reach dispatch, which leaves
  // frameDepth_ unchanged; a '}' met before any '{' also ends the skip.
  int depth = 0;
  for (;;) {
    const XToken token = tokens_->nextToken();
    if (token.type == '{') ++depth;
    if (token.type == '}' && --depth <= 0) return;
  }
}

}  // namespace quorel
