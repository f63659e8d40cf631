/*
 * A recursive-descent parser for declaration files. parse reads one braced block into a namespace
 * tree, adding strings, numeric scalars and arrays, structures and arrays of structures to the
 * innermost scope on a stack. One symbol of lookahead drives peek, take, accept and expect. Errors
 * unwind as exceptions that parse stores in failure_ and does not rethrow, so callers check the
 * parser's state afterwards, as readDeclFile does.
 */
#include "quorel/decl_parser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <ostream>
#include <utility>

#include "core/decl_convert.h"
#include "quorel/diag.h"
#include "quorel/error.h"

namespace quorel {

namespace {
bool isDirectory(const std::string& fileName) {
  struct stat info {};
  return ::stat(fileName.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A directory opens as a stream on this system and then reads as empty:
// it gets no stream at all.
std::unique_ptr<std::istream> openBinary(const std::string& fileName) {
  if (isDirectory(fileName)) return nullptr;
  return std::make_unique<std::ifstream>(fileName, std::ios::binary);
}
}  // namespace

DeclParser::DeclParser(const std::string& fileName) : DeclParser(openBinary(fileName)) {
  if (inputOpen()) return;
  if (isDirectory(fileName)) {
    inputProblem_ = "is a directory";
  } else {
    inputProblem_ = std::string("cannot be read: ") +
                    (::access(fileName.c_str(), R_OK) != 0 ? std::strerror(errno) : "open failed");
  }
}

DeclParser::DeclParser(std::unique_ptr<std::istream> source) : input_(std::move(source)) {
  scope_.reserve(kDeclScopeSlots);
}

int DeclParser::parse(pnt& result) {
  done_ = false;
  haveLookahead_ = false;
  parenDepth_ = 0;
  depth_ = 0;
  arrayBytes_ = 0;
  failure_.clear();
  skippedArray_.clear();
  // Each parse starts from one fresh root scope and resets the lookahead and counters, so a parser
  // can be run again.
  scope_.assign(1, pnt::make(tNameSpace));
  result = scope_[0];
  // A syntax error returns 1 with failure_ set. A thrown C string, such as end of input, or any
  // other exception returns 0. done_ is set only when the closing brace is reached.
  try {
    expect('{');
    parseBlockBody();
    done_ = true;
  } catch (const SyntaxError& error) {
    failure_ = error.what;
    diag() << " error = " << error.what << std::flush;
  } catch (const char* message) {
    failure_ = message;
    std::cerr << " error=!!!" << message << "\n" << std::flush;
    return 0;
  } catch (...) {
    failure_ = "unknown error";
    return 0;
  }
  return 1;
}

const DeclSymbol& DeclParser::peek() {
  if (!haveLookahead_) {
    lookahead_ = input_.next();
    haveLookahead_ = true;
  }
  return lookahead_;
}

DeclSymbol DeclParser::take() {
  peek();
  haveLookahead_ = false;
  // haveLookahead_ is cleared before the move, so the emptied lookahead_ is refilled by the next
  // peek and never read again.
  return std::move(lookahead_);
}

bool DeclParser::accept(int32_t code) {
  if (peek().code != code) return false;
  take();
  return true;
}

void DeclParser::expect(int32_t code) {
  if (!accept(code)) syntaxError();
}

std::string DeclParser::expectIdentifier() {
  if (peek().code != kDeclIdentifier) syntaxError();
  return take().text;
}

void DeclParser::syntaxError() { throw SyntaxError{"syntax error"}; }

const NsEntry* DeclParser::lookup(std::string_view name) const {
  // The search runs from the innermost scope outward, so an inner name hides an outer one with the
  // same name.
  for (int32_t i = depth_; i >= 0; --i) {
    const pnt& s = scope_[static_cast<std::size_t>(i)];
    if (s.type() != tNameSpace) continue;  // the list of an open array of structures
    if (const NsEntry* entry = s.rNs().findEntry(name)) return entry;
  }
  return nullptr;
}

void DeclParser::pushScope(pnt value) {
  if (depth_ + 1 >= kDeclScopeSlots) raiseError("too many open structures (at most %d)", kDeclScopeSlots - 1);
  scope_.push_back(std::move(value));
  ++depth_;
}

void DeclParser::popScopesTo(int32_t depth) {
  depth_ = depth;
  scope_.resize(static_cast<std::size_t>(depth + 1));
}

void DeclParser::addEntry(const std::string& name, int32_t code, varitype value) {
  scope().rNs().insert(name, code, pnt(std::move(value)));
}

// One or more statements and the closing brace.
void DeclParser::parseBlockBody() {
  do {
    parseStatement();
  } while (!accept('}'));
}

void DeclParser::parseStatement() {
  switch (peek().code) {
    case kDeclKwString: parseStringStatement(); return;
    case kDeclString:
    // A bare string or word on its own as a statement is stored under the name "string".
    case kDeclIdentifier: addEntry("string", tString, varitype(take().text)); return;
    case kDeclKwStruct: parseStruct(); return;
    case kDeclKwInt:
    case kDeclKwShort:
    case kDeclKwChar:
    case kDeclKwUnsigned:
    case kDeclKwHalf:
    case kDeclKwFloat:
    case kDeclKwDouble: parseNumericStatement(); return;
    default: syntaxError();
  }
}

// string NAME = "text" | string NAME = word | string = "text" | string = word
void DeclParser::parseStringStatement() {
  take();
  std::string name = "string";
  if (!accept('=')) {
    name = expectIdentifier();
    expect('=');
  }
  const int32_t code = peek().code;
  if (code != kDeclString && code != kDeclIdentifier) syntaxError();
  addEntry(name, tString, varitype(take().text));
}

int32_t DeclParser::parseNumericType() {
  switch (take().code) {
    case kDeclKwInt: return tInt;
    case kDeclKwShort: return tShort;
    case kDeclKwChar: return tChar;
    case kDeclKwHalf: return tHalf;
    case kDeclKwFloat: return tFloat;
    case kDeclKwDouble: return tDouble;
    // After "unsigned", an optional short or char picks the width; "unsigned" alone or "unsigned
    // int" gives tUint.
    default: break;  // unsigned
  }
  if (accept(kDeclKwShort)) return tUshort;
  if (accept(kDeclKwChar)) return tUchar;
  accept(kDeclKwInt);
  return tUint;
}

// TYPE NAME = e | TYPE NAME dims = { e, e, ... }
void DeclParser::parseNumericStatement() {
  const int32_t type = parseNumericType();
  const std::string name = expectIdentifier();
  if (peek().code != '[') {
    expect('=');
    // declValue converts the expression to the declared type, so int x = 7/2 stores 3.
    addEntry(name, type, declValue(type, parseSum()));
    return;
  }
  const Dims dims = parseDims();
  expect('=');
  expect('{');
  std::vector<double> values;
  do {
    // An array needs at least one value, and every value is parsed as a double before storeArray
    // receives it.
    values.push_back(parseSum());
  } while (accept(','));
  expect('}');
  storeArray(type, name, dims, values);
}

// struct NAME { statements } | struct NAME dims [=] { elements }
void DeclParser::parseStruct() {
  take();
  const std::string name = expectIdentifier();
  if (peek().code == '[') {
    parseStructArray(name);
    return;
  }
  expect('{');
  const int32_t outer = depth_;
  // The structure's namespace is the innermost scope until its closing brace, and then the stack
  // returns to the depth saved in outer.
  pushScope(scope().addNameSpace(name, cNameSpace()));
  parseBlockBody();
  popScopesTo(outer);
}

// The elements stay open on the scope stack until the array ends, so an
// element sees the variables of the elements before it.
void DeclParser::parseStructArray(const std::string& name) {
  const Dims dims = parseDims();
  const int32_t outer = depth_;
  pushScope(scope().addNsa(name, cNameSpaceArray()));
  // The '=' before the elements is optional here, unlike for numeric arrays.
  accept('=');
  expect('{');
  for (;;) {
    expect('{');
    pushScope(pnt::make(tNameSpace));
    parseBlockBody();
    // After an element's closing brace, a second '}' ends the array. Otherwise an optional comma
    // comes before the next element, and the finished element's scope stays pushed.
    if (accept('}')) break;
    accept(',');
  }
  closeStructArray(outer, dims.x);
}

}  // namespace quorel
