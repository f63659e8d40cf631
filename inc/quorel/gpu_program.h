#pragma once
// gpuProgram: one GLSL vertex and one fragment shader, compiled and linked
// through the ARB shader-object interface, with uniforms set by name. Owns
// its GL objects and its source copies; needs the current GL context for its
// whole life (construct and destroy it on the context's thread).

#include <GL/gl.h>

#include <optional>
#include <string>

namespace quorel {

class gpuProgram {
 public:
  gpuProgram() = default;
  ~gpuProgram();
  gpuProgram(const gpuProgram&) = delete;
  gpuProgram& operator=(const gpuProgram&) = delete;

  // Replaces the stored sources by copies of both texts.
  void setSources(const char* vertex, const char* fragment);
  // Replaces the stored sources by the two files' contents; a file that
  // cannot be read leaves its source empty (absent). Returns whether the
  // fragment file was read. Raises when a file is larger than 16 MiB.
  bool loadSources(const char* vertexFile, const char* fragmentFile);
  const std::optional<std::string>& vertexSource() const { return vertexSource_; }
  const std::optional<std::string>& fragmentSource() const { return fragmentSource_; }

  // Compiles both shaders (both logs are printed), then links. Raises
  // "gpuProgram::Compile Vert Error" when the vertex shader fails (even when
  // the fragment shader fails too), else "gpuProgram::Compile Frag Error",
  // or "gpuProgram::Link Error"; the failing source is printed first. A
  // failure leaves no program (handle() is 0). Compiling again replaces the
  // previous objects.
  void Compile(const char* vertex, const char* fragment);
  // Compiles the stored sources; raises "gpuProgram: no sources set" when one
  // is absent.
  void Compile();

  void bind() const;
  void unbind() const;
  // Look the uniform up by name on every call; an unknown (or optimised away)
  // name prints "No such uniform named \"<name>\"" and GL ignores the value.
  void setUniformInt(const char* name, GLint value) const;
  void setUniformFloat(const char* name, GLfloat value) const;
  void setUniformMatrix4(const char* name, const GLfloat* columnMajor16) const;
  // The location of `name` (-1 and the message above when there is none).
  GLint uniformLocation(const char* name) const;

  // Prints "InfoLog:\n<log>\n\n" when the object has a log longer than one
  // character.
  static void printInfoLog(GLhandleARB object);

  GLhandleARB handle() const { return program_; }

 private:
  void release() noexcept;

  GLhandleARB program_ = 0;
  GLhandleARB vertexShader_ = 0;
  GLhandleARB fragmentShader_ = 0;
  std::optional<std::string> vertexSource_;
  std::optional<std::string> fragmentSource_;
};

// The location of uniform `name` in `program`, looked up as
// gpuProgram::uniformLocation does (the same message when there is none),
// then the GL error check (which raises its message on a GL error).
GLint getUniformLocation(GLhandleARB program, const char* name);

// The whole file as text, or nothing when it cannot be opened or read.
// Raises "file %s is larger than %lld bytes" above `maxBytes`.
std::optional<std::string> readTextFile(const char* fileName, long long maxBytes);

}  // namespace quorel
