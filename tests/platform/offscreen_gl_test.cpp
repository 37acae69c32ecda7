/*
 * Draws into an offscreen surface, shares a texture with the window's context and turns a font
 * into display lists. The fixture provides a hidden 16 x 16 window with a current context.
 * Creating a surface leaves that context current; drawing into the surface needs an explicit
 * make_current, and going back needs another.
 */
#include "platform/offscreen.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <string>

#include "platform/fonts.h"
#include "platform/gl_context.h"
#include "platform/window.h"

namespace {

using namespace platform;

class OffscreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowDescC desc;
    desc.flags = WINDOW_OPENGL | WINDOW_HIDDEN;
    desc.width = 16;
    desc.height = 16;
    m_window = create_window(desc);
    ASSERT_NE(m_window, nullptr);
    m_context = create_gl_context(m_window, nullptr);
    ASSERT_NE(m_context, nullptr);
    // Needs the context made just before, as GL entry points are looked up for the current
    // context.
    ASSERT_TRUE(load_gl_extensions());
  }

  void TearDown() override {
    // The context is released before it is deleted, and the window goes last because the context
    // was created for it.
    make_current(nullptr, nullptr);
    delete_gl_context(m_context);
    destroy_window(m_window);
  }

  WindowHandle m_window = nullptr;
  GlContextHandle m_context = nullptr;
};

TEST_F(OffscreenTest, DrawsIntoItsOwnPixelsAndSharesTextures) {
  auto surface = OffscreenSurfaceC::create(m_context, 24, 12);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(current_context(), m_context);  // what was current stays current
  EXPECT_EQ(surface->width(), 24);
  EXPECT_EQ(surface->height(), 12);

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 24, 12, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Completes the texture's creation before the other context uses it.
  glFinish();

  ASSERT_TRUE(surface->make_current());
  EXPECT_TRUE(surface->is_current());
  EXPECT_EQ(glIsTexture(texture), GL_TRUE);
  glViewport(0, 0, 24, 12);
  glClearColor(1, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glReadBuffer(surface->colour_read_buffer());
  std::uint8_t rgba[4] = {};
  // Pixel (23, 11) is the corner farthest from the origin of a 24 x 12 surface, so the clear must
  // have covered the full size.
  glReadPixels(23, 11, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  EXPECT_EQ(rgba[0], 255);
  EXPECT_EQ(rgba[1], 255);
  EXPECT_EQ(rgba[2], 0);
  // Copy into the shared texture and look at it from the first context.
  glBindTexture(GL_TEXTURE_2D, texture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 24, 12);
  // The copy must be finished before the surface goes and the first context reads the texture.
  glFinish();
  surface.reset();
  EXPECT_EQ(current_context(), nullptr);  // the surface itself was current

  ASSERT_TRUE(make_current(m_window, m_context));
  glBindTexture(GL_TEXTURE_2D, texture);
  std::uint8_t texels[24 * 12 * 4] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  EXPECT_EQ(texels[0], 255);
  EXPECT_EQ(texels[2], 0);
  glDeleteTextures(1, &texture);
}

TEST_F(OffscreenTest, RefusesSizesGLCannotHave) {
  const int limit = OffscreenSurfaceC::max_side();
  ASSERT_GT(limit, 0);
  // Covers zero, negative, one past the limit and very large; each refusal must also leave the
  // current context alone.
  for (const auto& size : {std::pair<int, int>{0, 4}, {4, -1}, {limit + 1, 4}, {4, 1 << 30}}) {
    EXPECT_EQ(OffscreenSurfaceC::create(m_context, size.first, size.second), nullptr)
        << size.first << "x" << size.second;
    EXPECT_EQ(current_context(), m_context);
  }
}

TEST_F(OffscreenTest, FontsBecomeDisplayLists) {
  FontC font;
  EXPECT_FALSE(find_font_file(font).empty());
  const GLuint base = glGenLists(128);
  ASSERT_NE(base, 0U);
  ASSERT_TRUE(build_font_display_lists(font, 0, 128, base));
  // The lists start at character 0, so a character's list is the base plus its code.
  EXPECT_EQ(glIsList(base + 'x'), GL_TRUE);
  EXPECT_EQ(glIsList(base + ' '), GL_TRUE);
  // A space advances the raster position; a control character does not.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // 16 units across the 16-pixel window make one unit one pixel, so advance measures in pixels.
  glOrtho(0, 16, 0, 16, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const auto advance = [&](unsigned char c) {
    glRasterPos2f(1, 1);
    glCallList(base + c);
    GLfloat position[4] = {};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    // The raster position was set to x = 1, so subtracting 1 leaves the movement made by the list.
    return position[0] - 1.0F;
  };
  EXPECT_GT(advance(' '), 1.0F);
  EXPECT_EQ(advance(7), 0.0F);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glDeleteLists(base, 128);

  make_current(nullptr, nullptr);
  // Display lists belong to a context, so with none current the build must fail.
  EXPECT_FALSE(build_font_display_lists(font, 0, 1, 1));
}

}  // namespace
