#pragma once
// OpenGL entry points beyond OpenGL 1.1, fetched from the driver by name on
// first use and cached for the process. They live in namespace glext under
// their GL names (call them as glext::glUseProgramObjectARB(...)): defining
// them globally would replace libGL's own exports of the same names.
//
// A name the driver does not offer raises "OpenGL entry point \"%s\" is
// missing" on the first call, instead of calling through a null pointer; the
// next call looks it up again. Call them only with a current GL context.

#include <GL/gl.h>

#include <algorithm>
#include <cstddef>

namespace quorel {

namespace glext {

// A procedure lookup: the address of the entry point `name`, or null.
using ProcResolver = void* (*)(const char* name);

// What `resolve` gives for `name`; raises when it gives null.
void* requireEntryPoint(const char* name, ProcResolver resolve);

// The driver's address for `name` through the window system's GL procedure
// lookup (GLX); raises when there is none. (GLX hands out a stub for any
// name starting with "gl", so GpuContext also checks the extensions.)
void* lookup(const char* name);

// A string literal usable as a template argument.
template <std::size_t N>
struct EntryName {
  constexpr EntryName(const char (&name)[N]) { std::copy_n(name, N, text); }
  char text[N];
};

// The cached entry point `Name` of type `Proc`. A failed lookup throws out of
// the static's initialiser, so the cache stays empty and is retried.
template <EntryName Name, class Proc>
Proc entry() {
  static const Proc cached = reinterpret_cast<Proc>(lookup(Name.text));
  return cached;
}

// ARB shader objects
inline GLhandleARB glCreateShaderObjectARB(GLenum type) {
  return entry<"glCreateShaderObjectARB", PFNGLCREATESHADEROBJECTARBPROC>()(type);
}
inline void glShaderSourceARB(GLhandleARB shader, GLsizei count, const GLcharARB** strings, const GLint* lengths) {
  entry<"glShaderSourceARB", PFNGLSHADERSOURCEARBPROC>()(shader, count, strings, lengths);
}
inline void glCompileShaderARB(GLhandleARB shader) { entry<"glCompileShaderARB", PFNGLCOMPILESHADERARBPROC>()(shader); }
inline GLhandleARB glCreateProgramObjectARB() {
  return entry<"glCreateProgramObjectARB", PFNGLCREATEPROGRAMOBJECTARBPROC>()();
}
inline void glAttachObjectARB(GLhandleARB program, GLhandleARB shader) {
  entry<"glAttachObjectARB", PFNGLATTACHOBJECTARBPROC>()(program, shader);
}
inline void glLinkProgramARB(GLhandleARB program) { entry<"glLinkProgramARB", PFNGLLINKPROGRAMARBPROC>()(program); }
inline void glUseProgramObjectARB(GLhandleARB program) {
  entry<"glUseProgramObjectARB", PFNGLUSEPROGRAMOBJECTARBPROC>()(program);
}
inline void glGetObjectParameterivARB(GLhandleARB object, GLenum name, GLint* value) {
  entry<"glGetObjectParameterivARB", PFNGLGETOBJECTPARAMETERIVARBPROC>()(object, name, value);
}
inline void glGetInfoLogARB(GLhandleARB object, GLsizei size, GLsizei* length, GLcharARB* log) {
  entry<"glGetInfoLogARB", PFNGLGETINFOLOGARBPROC>()(object, size, length, log);
}
inline GLint glGetUniformLocationARB(GLhandleARB program, const GLcharARB* name) {
  return entry<"glGetUniformLocationARB", PFNGLGETUNIFORMLOCATIONARBPROC>()(program, name);
}
inline void glUniform1iARB(GLint location, GLint value) {
  entry<"glUniform1iARB", PFNGLUNIFORM1IARBPROC>()(location, value);
}
inline void glUniform1fARB(GLint location, GLfloat value) {
  entry<"glUniform1fARB", PFNGLUNIFORM1FARBPROC>()(location, value);
}
inline void glGetUniformfvARB(GLhandleARB program, GLint location, GLfloat* value) {
  entry<"glGetUniformfvARB", PFNGLGETUNIFORMFVARBPROC>()(program, location, value);
}
inline void glDeleteObjectARB(GLhandleARB object) { entry<"glDeleteObjectARB", PFNGLDELETEOBJECTARBPROC>()(object); }

// OpenGL 2.0 shaders
inline GLuint glCreateShader(GLenum type) { return entry<"glCreateShader", PFNGLCREATESHADERPROC>()(type); }
inline void glShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
  entry<"glShaderSource", PFNGLSHADERSOURCEPROC>()(shader, count, strings, lengths);
}
inline void glCompileShader(GLuint shader) { entry<"glCompileShader", PFNGLCOMPILESHADERPROC>()(shader); }
inline void glGetShaderiv(GLuint shader, GLenum name, GLint* value) {
  entry<"glGetShaderiv", PFNGLGETSHADERIVPROC>()(shader, name, value);
}
inline void glGetShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, GLchar* log) {
  entry<"glGetShaderInfoLog", PFNGLGETSHADERINFOLOGPROC>()(shader, size, length, log);
}
inline void glDeleteShader(GLuint shader) { entry<"glDeleteShader", PFNGLDELETESHADERPROC>()(shader); }
inline GLuint glCreateProgram() { return entry<"glCreateProgram", PFNGLCREATEPROGRAMPROC>()(); }
inline void glAttachShader(GLuint program, GLuint shader) {
  entry<"glAttachShader", PFNGLATTACHSHADERPROC>()(program, shader);
}
inline void glLinkProgram(GLuint program) { entry<"glLinkProgram", PFNGLLINKPROGRAMPROC>()(program); }
inline void glGetProgramiv(GLuint program, GLenum name, GLint* value) {
  entry<"glGetProgramiv", PFNGLGETPROGRAMIVPROC>()(program, name, value);
}
inline void glGetProgramInfoLog(GLuint program, GLsizei size, GLsizei* length, GLchar* log) {
  entry<"glGetProgramInfoLog", PFNGLGETPROGRAMINFOLOGPROC>()(program, size, length, log);
}
inline void glDeleteProgram(GLuint program) { entry<"glDeleteProgram", PFNGLDELETEPROGRAMPROC>()(program); }
inline void glUseProgram(GLuint program) { entry<"glUseProgram", PFNGLUSEPROGRAMPROC>()(program); }
inline GLint glGetUniformLocation(GLuint program, const GLchar* name) {
  return entry<"glGetUniformLocation", PFNGLGETUNIFORMLOCATIONPROC>()(program, name);
}
inline void glUniform1f(GLint location, GLfloat value) { entry<"glUniform1f", PFNGLUNIFORM1FPROC>()(location, value); }
inline void glUniform2f(GLint location, GLfloat x, GLfloat y) {
  entry<"glUniform2f", PFNGLUNIFORM2FPROC>()(location, x, y);
}
inline void glUniform4fv(GLint location, GLsizei count, const GLfloat* values) {
  entry<"glUniform4fv", PFNGLUNIFORM4FVPROC>()(location, count, values);
}
inline void glUniform4iv(GLint location, GLsizei count, const GLint* values) {
  entry<"glUniform4iv", PFNGLUNIFORM4IVPROC>()(location, count, values);
}
inline void glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values) {
  entry<"glUniformMatrix4fv", PFNGLUNIFORMMATRIX4FVPROC>()(location, count, transpose, values);
}

// ARB assembly programs
inline void glProgramStringARB(GLenum target, GLenum format, GLsizei length, const void* text) {
  entry<"glProgramStringARB", PFNGLPROGRAMSTRINGARBPROC>()(target, format, length, text);
}
inline void glGenProgramsARB(GLsizei count, GLuint* programs) {
  entry<"glGenProgramsARB", PFNGLGENPROGRAMSARBPROC>()(count, programs);
}
inline void glBindProgramARB(GLenum target, GLuint program) {
  entry<"glBindProgramARB", PFNGLBINDPROGRAMARBPROC>()(target, program);
}
inline void glDeleteProgramsARB(GLsizei count, const GLuint* programs) {
  entry<"glDeleteProgramsARB", PFNGLDELETEPROGRAMSARBPROC>()(count, programs);
}
inline void glProgramParameteriEXT(GLuint program, GLenum name, GLint value) {
  entry<"glProgramParameteriEXT", PFNGLPROGRAMPARAMETERIEXTPROC>()(program, name, value);
}

// ARB vertex buffer objects
inline void glGenBuffersARB(GLsizei count, GLuint* buffers) {
  entry<"glGenBuffersARB", PFNGLGENBUFFERSARBPROC>()(count, buffers);
}
inline void glBindBufferARB(GLenum target, GLuint buffer) {
  entry<"glBindBufferARB", PFNGLBINDBUFFERARBPROC>()(target, buffer);
}
inline void glBufferDataARB(GLenum target, GLsizeiptrARB size, const void* data, GLenum usage) {
  entry<"glBufferDataARB", PFNGLBUFFERDATAARBPROC>()(target, size, data, usage);
}
inline void* glMapBufferARB(GLenum target, GLenum access) {
  return entry<"glMapBufferARB", PFNGLMAPBUFFERARBPROC>()(target, access);
}
inline GLboolean glUnmapBufferARB(GLenum target) {
  return entry<"glUnmapBufferARB", PFNGLUNMAPBUFFERARBPROC>()(target);
}
inline void glDeleteBuffersARB(GLsizei count, const GLuint* buffers) {
  entry<"glDeleteBuffersARB", PFNGLDELETEBUFFERSARBPROC>()(count, buffers);
}

// EXT framebuffer objects
inline void glGenFramebuffersEXT(GLsizei count, GLuint* framebuffers) {
  entry<"glGenFramebuffersEXT", PFNGLGENFRAMEBUFFERSEXTPROC>()(count, framebuffers);
}
inline void glDeleteFramebuffersEXT(GLsizei count, const GLuint* framebuffers) {
  entry<"glDeleteFramebuffersEXT", PFNGLDELETEFRAMEBUFFERSEXTPROC>()(count, framebuffers);
}
inline void glBindFramebufferEXT(GLenum target, GLuint framebuffer) {
  entry<"glBindFramebufferEXT", PFNGLBINDFRAMEBUFFEREXTPROC>()(target, framebuffer);
}
inline void glFramebufferTexture2DEXT(GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture,
                                      GLint level) {
  entry<"glFramebufferTexture2DEXT", PFNGLFRAMEBUFFERTEXTURE2DEXTPROC>()(target, attachment, textureTarget, texture,
                                                                         level);
}

inline void glFramebufferTexture3DEXT(GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture,
                                      GLint level, GLint layer) {
  entry<"glFramebufferTexture3DEXT", PFNGLFRAMEBUFFERTEXTURE3DEXTPROC>()(target, attachment, textureTarget, texture,
                                                                         level, layer);
}

// Textures and blending
inline void glActiveTexture(GLenum unit) { entry<"glActiveTexture", PFNGLACTIVETEXTUREPROC>()(unit); }
// (gl.h claims OpenGL 1.3, so glext.h leaves out its pointer type; the ARB
// one has the same signature.)
inline void glMultiTexCoord2f(GLenum unit, GLfloat s, GLfloat t) {
  entry<"glMultiTexCoord2f", PFNGLMULTITEXCOORD2FARBPROC>()(unit, s, t);
}
inline void glTexImage3D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLsizei depth,
                         GLint border, GLenum format, GLenum type, const void* pixels) {
  entry<"glTexImage3D", PFNGLTEXIMAGE3DPROC>()(target, level, internalFormat, width, height, depth, border, format,
                                               type, pixels);
}
inline void glTexSubImage3D(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height,
                            GLsizei depth, GLenum format, GLenum type, const void* pixels) {
  entry<"glTexSubImage3D", PFNGLTEXSUBIMAGE3DPROC>()(target, level, x, y, z, width, height, depth, format, type,
                                                     pixels);
}
inline void glBlendEquation(GLenum mode) { entry<"glBlendEquation", PFNGLBLENDEQUATIONPROC>()(mode); }

// Multiple render targets (OpenGL 2.0)
inline void glDrawBuffers(GLsizei count, const GLenum* buffers) {
  entry<"glDrawBuffers", PFNGLDRAWBUFFERSPROC>()(count, buffers);
}

}  // namespace glext

}  // namespace quorel
