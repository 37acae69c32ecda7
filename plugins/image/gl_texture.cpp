/*
 * Wraps the fixed-function GL calls that turn decoded pixels into a texture and select it for
 * drawing. Uploading leaves the new texture bound and hands its name to the caller, who can give
 * it to the owning class for deletion. Every call acts on the current context.
 */
#include "plugins/image/gl_texture.h"

#include <GL/glew.h>

GlTextureNameC::~GlTextureNameC() {
  if (m_name != 0) {
    const GLuint name = m_name;
    glDeleteTextures(1, &name);
  }
}

uint32_t upload_picture_texture(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_pixel) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  // This must precede glTexImage2D, because the smaller levels are generated when level 0 is
  // specified; without them the mipmap filter above would leave the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  GLenum format = 0;
  switch (bytes_per_pixel) {
    case 1:
      format = GL_ALPHA;
      break;
    case 3:
      format = GL_RGB;
      break;
    case 4:
      format = GL_RGBA;
      break;
    default:
      return name;
  }
  if (pixels == nullptr || width < 1 || height < 1) return name;
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  // Rows have no padding: an RGB row 5 pixels wide takes 15 bytes, but the default alignment of 4
  // would step 16 and skew the picture. The push and pop keep the caller's unpack settings.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  glPopClientAttrib();
  return name;
}

void enable_2d_texturing() {
  // In fixed-function GL an enabled 3D or cube map target takes precedence over the 2D one, so
  // both are turned off.
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_3D);
  glDisable(GL_TEXTURE_CUBE_MAP);
}

void bind_2d_texture(uint32_t name) {
  glBindTexture(GL_TEXTURE_2D, name);
}

void bind_texture_with_flags(uint32_t name, uint32_t flags) {
  glBindTexture(GL_TEXTURE_2D, name);
  const GLint filter = (flags & 0x20) ? GL_LINEAR : GL_NEAREST;
  const GLint wrap = (flags & 0x10) ? GL_CLAMP : GL_REPEAT;
  // These settings are stored in the texture object, so they replace the mipmap filter set at
  // upload and last beyond this binding.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}
