#pragma once
// XFileReader: reads a DirectX .x text file into a model root.
//
// A two-mode machine over the token codes of XTokenStream: dispatch mode
// acts on template keywords and braces; collect mode gathers the numbers of
// the open template and turns them into arrays when a token that is no
// number arrives. Frames become maps under "frames" of the node that holds
// them ("name", "ftm", their own "frames", "meshes", "material"); meshes are
// appended to "meshes" of the current node with "name", "vert" (tFloat
// 3 x N), "verti" (tInt 3 x M), and optionally "norm"/"normi" (MeshNormals),
// "text" (tFloat 2 x T), "numberOfMaterials" and "texi" (tInt 1 x K).
// Faces are read by their own corner count and fan-triangulated. "template"
// declaration blocks are skipped; every template may carry a name, which may
// be a keyword ("Material Material {"); a keyword alone in braces
// ("{ Material }") is a reference and opens nothing. Data objects of other
// templates (skin weights, animation sets, vertex duplication indices...)
// are passed over whole, nested blocks included, with a "(not read)" line.
// An outline of everything met goes to diag().
//
// Every count is checked against the numbers actually collected and every
// index against its array; frames nest at most kMaxFrameDepth deep. A
// template whose numbers do not cover its counts is skipped with its nested
// blocks (a "skipped" line on diag()) and the rest of the file is read.
// Any other defect stops the read: the tree keeps every mesh completed
// before it (a mesh enters "meshes" only whole), and errorLine() says
// where.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mesh/io/x_templates.h"
#include "mesh/io/x_tokenizer.h"
#include "quorel/tree.h"

namespace quorel {

class XFileReader {
 public:
  // Frames open at once, the root not counted.
  static constexpr int kMaxFrameDepth = 1999;

  explicit XFileReader(const std::string& fileName);
  explicit XFileReader(std::unique_ptr<std::istream> in);

  // Reads the whole input; `root` is made to share the new model root
  // (whatever it held is released, not modified). Returns 0 when the input
  // ended cleanly after its last template. On a malformed or truncated file
  // returns -1 with the message in error(); the tree keeps what was read.
  // Either way " error=!!!" and the message ("End of file" normally) go to
  // the standard error; nothing is thrown.
  int parse(pnt& root);
  const std::string& error() const { return error_; }
  // 1-based line that stopped a failed read: the offending number when a
  // count or index was wrong, the template when it clashed with the tree
  // ("[ftm] already found"), else where the text was read up to (the last
  // line for a truncated file). 0 after a clean read.
  int errorLine() const { return errorLine_; }

  // The name after a keyword: the next identifier, or a keyword that the
  // template's '{' follows; else "_EmptyName" (the tokens are put back).
  std::string nodeName();

 private:
  void run();
  void dispatch(const XToken& token, std::string& name);
  void collect(const XToken& token);
  void finishOrSkipTemplate(const std::string& name);
  void finishTemplate(const std::string& name, const XNumbers& numbers);
  // "Identifier [name] {" of a template this reader does not read: skips
  // the object whole and returns true; otherwise puts the tokens back.
  bool skipUnknownObject(const XToken& identifier);
  void noteNumberLine(int line);
  int lineOfNumber(std::size_t position) const;
  // The next token is '}' (it stays in the stream).
  bool referenceFollows();
  // Reads tokens until the brace depth is back at `depth`.
  void skipToDepth(int depth);
  void openFrame(const std::string& name);
  void closeBrace();
  void skipTemplateDeclaration();
  const pnt& current() const { return nodes_[static_cast<std::size_t>(level_)]; }
  pnt lastMesh() const;

  std::vector<double> numbers_;
  // Lines from each number of numbers_ to the one before (the first: from
  // the template's keyword), one byte a number so that a large mesh costs
  // little; kBigLineGap stands for the next gap in bigLineGaps_.
  static constexpr uint8_t kBigLineGap = 255;
  std::vector<uint8_t> lineGaps_;
  std::vector<int> bigLineGaps_;
  int lastNumberLine_ = 0;
  std::unique_ptr<XTokenStream> tokens_;
  int frameDepth_ = 0;
  std::vector<pnt> nodes_;  // slot 0 the root, slot i the frame open at level i
  int level_ = 0;
  int mode_ = 1;           // 1 dispatch, 2 collect
  int templateCode_ = 1;   // template whose numbers are collected; 1 none
  int templateDepth_ = 0;  // brace depth before that template's '{'
  int templateLine_ = 0;   // line of that template's keyword
  std::string error_;
  int errorLine_ = 0;
};

}  // namespace quorel
