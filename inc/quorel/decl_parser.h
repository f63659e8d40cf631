#pragma once
// The parser of the declaration language: reads one block of typed
// declarations and builds the tree as it goes.
//
//   { int width = 640  float k[2,3] = {1, 2, 3, 4, 5, 6}
//     struct view { string type = block  half h = PI/2 }
//     struct menu[] { {"File"} {string = "Quit" string event = quit} } }
//
// Scalars become typed entries, structures nested maps, numeric arrays
// cArray values (dims slowest first: [z,y,x]; an omitted last size comes from
// the value count) and arrays of structures lists of maps. Expressions are
// evaluated in doubles with the variables declared before them (decl_convert.h
// says how a double is stored in each type). Nothing after the closing brace
// is read.
//
// Messages: a syntax error prints " error = syntax error" and a parenthesis
// nesting beyond kDeclMaxParenDepth " error = memory exhausted" on diag(),
// and parsing stops. A raised C string ("End of file", "var not found ",
// "Invalid type", "[name] already found", ...) stops parsing and is printed
// as " error=!!!" + message + "\n" on standard error. A numeric array that
// cannot be stored prints its message on diag() and is skipped. An array of
// structures whose size differs from its element count prints
// " warn !! x!=size\n" on diag() and keeps all elements.

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorel/decl_lexer.h"
#include "quorel/tree.h"

namespace quorel {

// Scope slots: open structures plus the elements of the open arrays of
// structures must stay below this; beyond it parsing raises.
inline constexpr int32_t kDeclScopeSlots = 2000;
// Deepest parenthesis nesting in one expression.
inline constexpr int32_t kDeclMaxParenDepth = 1000;
// Most bytes the numeric arrays of one text may make together (each array
// and their sum): a configuration holds a few small tables.
inline constexpr int64_t kDeclMaxArrayBytes = int64_t{1} << 26;

class DeclParser {
 public:
  // Reads the named file (binary). A file that cannot be opened, or a
  // directory, fails the parse with "End of file"; inputProblem() says why.
  explicit DeclParser(const std::string& fileName);
  explicit DeclParser(std::unique_ptr<std::istream> source);
  DeclParser(const DeclParser&) = delete;
  DeclParser& operator=(const DeclParser&) = delete;

  // Parses the block into a new root map held by `result`. Returns 0 when a
  // C string was raised, else 1 (also after a syntax error). `result` holds
  // the root as far as it was built in every case; only complete() says the
  // whole block was read.
  int parse(pnt& result);
  // The closing brace of the block was reached.
  bool complete() const { return done_; }
  // The line the input stands at (for messages; the first line is 1).
  int32_t line() const { return input_.lexer().stream().line(); }
  bool inputOpen() const { return input_.lexer().stream().isOpen(); }
  // Why the named file could not be opened ("is a directory", "cannot be
  // read: " and the system's reason); empty when it was.
  const std::string& inputProblem() const { return inputProblem_; }
  // What stopped the parse ("syntax error" or the raised message); empty
  // after a complete parse.
  const std::string& failure() const { return failure_; }
  // The message of the first numeric array statement that was skipped,
  // with its line; empty when none was.
  const std::string& skippedArray() const { return skippedArray_; }

  // The variable `name` in the innermost map scope that holds it (the
  // elements of an open array of structures included), or null.
  const NsEntry* lookup(std::string_view name) const;

 private:
  struct SyntaxError {
    const char* what;
  };
  struct Dims {
    int64_t z = 1, y = 1, x = 1;  // x == -1: from the value count
  };

  const DeclSymbol& peek();
  DeclSymbol take();
  bool accept(int32_t code);
  void expect(int32_t code);
  std::string expectIdentifier();
  [[noreturn]] static void syntaxError();

  void parseBlockBody();
  void parseStatement();
  void parseStringStatement();
  void parseNumericStatement();
  void parseStruct();
  void parseStructArray(const std::string& name);
  int32_t parseNumericType();
  Dims parseDims();

  double parseSum();
  double parseProduct();
  double parseUnary();
  double parsePrimary();
  double variableValue(const std::string& name) const;

  const pnt& scope() const { return scope_[static_cast<std::size_t>(depth_)]; }
  void pushScope(pnt value);
  void popScopesTo(int32_t depth);
  void addEntry(const std::string& name, int32_t code, varitype value);
  void storeArray(int32_t type, const std::string& name, const Dims& dims, const std::vector<double>& values);
  void closeStructArray(int32_t outer, int64_t declaredCount);

  DeclInput input_;
  DeclSymbol lookahead_;
  bool haveLookahead_ = false;
  bool done_ = false;
  std::vector<pnt> scope_;
  int32_t depth_ = 0;
  int32_t parenDepth_ = 0;
  int64_t arrayBytes_ = 0;  // of the arrays stored so far
  std::string inputProblem_;
  std::string failure_;
  std::string skippedArray_;
};

// The tree of a whole declaration file, for tools: raises "<path>: " and
// inputProblem() when the file cannot be opened,
// "<path>: error at line N: <what stopped the parse>" (after the parser's
// own message) when its block is not complete, and "<path>: line N: array
// statement skipped: <message>" when an array could not be stored.
pnt readDeclFile(const std::string& path);

}  // namespace quorel
