/*
 * Turns a pending GL error into a line of debugger output.
 */
#include "device_opengl/gl_error_log.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <string>

#include "platform/debug_output.h"

bool log_gl_error(const char* label) {
  // glGetError also clears the flag it returns, so the same error isn't reported twice.
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return false;
  const GLubyte* text = gluErrorString(error);
  std::string line = label != nullptr ? label : "";
  line += " ";
  line += text != nullptr ? reinterpret_cast<const char*>(text) : "unknown GL error";
  line += "\n";
  platform::debug_output(line.c_str());
  return true;
}
