#pragma once
// Texture upload and binding of decoded pictures on the current GL context.

#include <cstdint>

// A GL texture name that is deleted with its owner.
class GlTextureNameC {
 public:
  explicit GlTextureNameC(uint32_t name) : m_name(name) {}
  ~GlTextureNameC();
  GlTextureNameC(const GlTextureNameC&) = delete;
  GlTextureNameC& operator=(const GlTextureNameC&) = delete;
  uint32_t get() const { return m_name; }

 private:
  uint32_t m_name;
};

// Creates a texture, binds it to GL_TEXTURE_2D with GL_MODULATE, trilinear
// minification and generated mipmaps, and uploads level 0 as GL_ALPHA, GL_RGB
// or GL_RGBA for 1, 3 or 4 bytes per pixel (no image for other depths). Rows are
// read tightly packed. Answers the new name.
uint32_t upload_picture_texture(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_pixel);

// Enables GL_TEXTURE_2D and disables GL_TEXTURE_3D and GL_TEXTURE_CUBE_MAP.
void enable_2d_texturing();

// Binds the texture to GL_TEXTURE_2D, leaving its settings alone.
void bind_2d_texture(uint32_t name);

// Binds the texture and sets both filters (flag 0x20 linear, else nearest) and
// both wraps (flag 0x10 clamp, else repeat) of the bound texture.
void bind_texture_with_flags(uint32_t name, uint32_t flags);
