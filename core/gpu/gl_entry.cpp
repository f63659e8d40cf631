/*
 * Resolves OpenGL entry points by name through GLX, raising an error instead of handing back a
 * null address when the driver has none.
 */
#include "quorel/gl_entry.h"

#include <GL/glx.h>

#include "quorel/error.h"

namespace quorel {

namespace glext {

namespace {

void* glxResolve(const char* name) {
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

// Any resolver that returns null makes this raise, naming the entry point.
void* requireEntryPoint(const char* name, ProcResolver resolve) {
  void* address = resolve(name);
  if (address == nullptr) raiseError("OpenGL entry point \"%s\" is missing", name);
  return address;
}

void* lookup(const char* name) { return requireEntryPoint(name, glxResolve); }

}  // namespace glext

}  // namespace quorel
