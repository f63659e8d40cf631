/*
 * Compiles and links GLSL programs through the ARB shader-object entry points: sources come from
 * strings or from files read by readTextFile, Compile builds both stages, prints their logs and
 * links them, and the program is then bound and given uniform values by name. release deletes
 * whatever objects are held, so Compile can run again on the same object.
 */
#include "quorel/gpu_program.h"

#include <fstream>
#include <ostream>
#include <vector>

#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"

namespace quorel {

namespace {

// Shader files are a few kilobytes; anything this large is not a shader.
constexpr long long kMaxShaderFileBytes = 16ll << 20;

// The log is printed before the status is returned, so warnings show even when compiling succeeds.
bool compileStage(GLhandleARB shader, const char* source) {
  glext::glShaderSourceARB(shader, 1, &source, nullptr);
  glext::glCompileShaderARB(shader);
  QUOREL_GL_CHECK();
  GLint compiled = 0;
  glext::glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
  gpuProgram::printInfoLog(shader);
  return compiled != 0;
}

// The source is printed before the message, and the message literal itself is thrown, like the
// messages raiseError throws.
[[noreturn]] void reportCompileError(const char* source, const char* message) {
  diag() << "\n" << source << "\n" << message;
  throw message;
}

}  // namespace

// Returns nullopt when the file cannot be opened, sized or read whole, but raises when it exceeds
// maxBytes; the size comes from seeking to the end, and binary mode leaves every byte as it is.
std::optional<std::string> readTextFile(const char* fileName, long long maxBytes) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const long long size = in.tellg();
  if (size < 0) return std::nullopt;
  if (size > maxBytes) raiseError("file %s is larger than %lld bytes", fileName, maxBytes);
  std::string text(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(text.data(), size)) return std::nullopt;
  return text;
}

gpuProgram::~gpuProgram() { release(); }

void gpuProgram::release() noexcept {
  if (program_ != 0) glext::glDeleteObjectARB(program_);
  if (vertexShader_ != 0) glext::glDeleteObjectARB(vertexShader_);
  if (fragmentShader_ != 0) glext::glDeleteObjectARB(fragmentShader_);
  program_ = vertexShader_ = fragmentShader_ = 0;
}

void gpuProgram::setSources(const char* vertex, const char* fragment) {
  vertexSource_ = vertex;
  fragmentSource_ = fragment;
}

bool gpuProgram::loadSources(const char* vertexFile, const char* fragmentFile) {
  vertexSource_ = readTextFile(vertexFile, kMaxShaderFileBytes);
  fragmentSource_ = readTextFile(fragmentFile, kMaxShaderFileBytes);
  // The result reports only the fragment file; Compile() still raises when either source is
  // missing.
  return fragmentSource_.has_value();
}

void gpuProgram::Compile() {
  if (!vertexSource_ || !fragmentSource_) raiseError("gpuProgram: no sources set");
  Compile(vertexSource_->c_str(), fragmentSource_->c_str());
}

void gpuProgram::Compile(const char* vertex, const char* fragment) {
  // Objects from an earlier compile are deleted first, so after a failure program_ is 0.
  release();
  vertexShader_ = glext::glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
  fragmentShader_ = glext::glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
  QUOREL_GL_CHECK();
  // Both stages are compiled and both logs printed before a failure is
  // reported, so one run shows every problem.
  const bool vertexCompiled = compileStage(vertexShader_, vertex);
  const bool fragmentCompiled = compileStage(fragmentShader_, fragment);
  if (!vertexCompiled) reportCompileError(vertex, "gpuProgram::Compile Vert Error");
  if (!fragmentCompiled) reportCompileError(fragment, "gpuProgram::Compile Frag Error");

  const GLhandleARB program = glext::glCreateProgramObjectARB();
  glext::glAttachObjectARB(program, vertexShader_);
  glext::glAttachObjectARB(program, fragmentShader_);
  glext::glLinkProgramARB(program);
  QUOREL_GL_CHECK();
  GLint linked = 0;
  glext::glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
  printInfoLog(program);
  // A program that fails to link is deleted here, so program_ stays 0; the shaders stay held until
  // release.
  if (!linked) {
    glext::glDeleteObjectARB(program);
    diag() << "gpuProgram::Link Error";
    raiseError("gpuProgram::Link Error");
  }
  program_ = program;
}

void gpuProgram::printInfoLog(GLhandleARB object) {
  QUOREL_GL_CHECK();
  GLint length = 0;
  glext::glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
  QUOREL_GL_CHECK();
  // A length of 1 or less holds only the terminating null, so nothing is printed.
  if (length > 1) {
    std::vector<GLcharARB> log(static_cast<std::size_t>(length) + 1, '\0');
    GLsizei written = 0;
    glext::glGetInfoLogARB(object, length, &written, log.data());
    diag() << "InfoLog:\n" << log.data() << "\n\n";
  }
  QUOREL_GL_CHECK();
}

void gpuProgram::bind() const {
  glext::glUseProgramObjectARB(program_);
  QUOREL_GL_CHECK();
}

void gpuProgram::unbind() const {
  glext::glUseProgramObjectARB(0);
  QUOREL_GL_CHECK();
}

namespace {
GLint lookUpUniform(GLhandleARB program, const char* name) {
  const GLint location = glext::glGetUniformLocationARB(program, name);
  // A missing uniform is reported but not raised: -1 is passed on, and OpenGL ignores a glUniform
  // call at location -1.
  if (location == -1) diag() << "No such uniform named \"" << name << "\"\n";
  return location;
}
}  // namespace

GLint gpuProgram::uniformLocation(const char* name) const { return lookUpUniform(program_, name); }

// Unlike uniformLocation, this free function also checks for a GL error after the lookup.
GLint getUniformLocation(GLhandleARB program, const char* name) {
  const GLint location = lookUpUniform(program, name);
  QUOREL_GL_CHECK();
  return location;
}

// Like the other setters, this writes to the program currently in use, so bind must come first.
void gpuProgram::setUniformInt(const char* name, GLint value) const {
  glext::glUniform1iARB(uniformLocation(name), value);
}

void gpuProgram::setUniformFloat(const char* name, GLfloat value) const {
  glext::glUniform1fARB(uniformLocation(name), value);
}

// The sixteen floats must be in column order, as GL_FALSE tells OpenGL not to transpose them.
void gpuProgram::setUniformMatrix4(const char* name, const GLfloat* columnMajor16) const {
  glext::glUniformMatrix4fv(uniformLocation(name), 1, GL_FALSE, columnMajor16);
}

}  // namespace quorel
