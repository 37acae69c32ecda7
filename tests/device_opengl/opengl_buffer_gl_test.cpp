/*
 * Exercises an off-screen graphics buffer on a real GL context: drawing into it, getting the
 * result as a texture, reading pixels back and releasing it. The fixture gives each test a new
 * device and a buffer made by that device but not yet initialised, so a test calls init with the
 * mode and size it needs. Making the buffer the render target switches to the buffer's context;
 * setting the target back to null returns to the device's context, where the texture is examined.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "core/values/color.h"
#include "device_opengl/opengl_buffer.h"
#include "device_opengl/opengl_gui_draw_interface.h"
#include "platform/debug_output.h"
#include "tests/device_opengl/gl_test_fixture.h"

namespace {

using gltest::make_device;

class OpenGLBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_device = make_device(64, 48);
    // make_device answers null when init fails. The fatal assertion then ends SetUp, and gtest
    // skips the test body, which would otherwise use the null device.
    ASSERT_TRUE(m_device);
    m_buffer.reset(static_cast<OpenGLBufferC*>(m_device->create_graphics_buffer()));
  }

  // Draws one frame into the buffer: cleared to `colour`, through the device as the player does.
  void draw_frame(const ColorC& colour) {
    // The target is set first so that the clear lands in the buffer and not in the window, and it
    // is put back last so that the caller finds the device's context current.
    m_device->set_render_target(m_buffer.get());
    m_device->begin_draw();
    m_device->clear(DeviceDriverC::CLEAR_ALL, &colour, 1.0F, 0);
    m_device->push_state();
    m_device->pop_state();
    m_device->end_draw();
    m_device->flush();
    m_device->set_render_target(nullptr);
  }

  gltest::DevicePtr m_device;
  // Declared after m_device and therefore destroyed before it, while the device that made the
  // buffer still exists.
  ReleasablePtr<OpenGLBufferC> m_buffer;
};

TEST_F(OpenGLBufferTest, TextureHoldsWhatWasDrawn) {
  ASSERT_TRUE(m_buffer->init(GraphicsBufferC::MODE_COPY_TO_TEXTURE, 32, 16));
  EXPECT_EQ(m_buffer->get_state(), 0U);
  EXPECT_EQ(m_buffer->get_viewport()->get_width(), 32);
  EXPECT_EQ(m_buffer->get_viewport()->get_height(), 16);
  ASSERT_NE(m_buffer->get_texture(), 0U);
  draw_frame(ColorC(0.0F, 1.0F, 0.0F, 1.0F));

  // Seen from the device's own context.
  ASSERT_EQ(platform::current_context(), m_device->get_render_context());
  m_buffer->bind_texture(m_device.get(), 0);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<unsigned>(bound), m_buffer->get_texture());
  std::vector<std::uint8_t> texels(32 * 16 * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ(texels[0], 0);
  EXPECT_EQ(texels[1], 255);
  // Of the 2048 bytes, 2045 and 2046 are the green and blue of the last texel, so the far corner
  // is checked as well as the first texel.
  EXPECT_EQ(texels[texels.size() - 3], 255);
  EXPECT_EQ(texels[texels.size() - 2], 0);

  // A second frame replaces the first.
  draw_frame(ColorC(0.0F, 0.0F, 1.0F, 1.0F));
  m_buffer->bind_texture(m_device.get(), 0);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ(texels[1], 0);
  EXPECT_EQ(texels[2], 255);
}

TEST_F(OpenGLBufferTest, ReadPixelsByKind) {
  ASSERT_TRUE(m_buffer->init(GraphicsBufferC::MODE_COPY_TO_TEXTURE, 8, 4));
  m_device->set_render_target(m_buffer.get());
  const ColorC colour(1.0F, 0.5F, 0.0F, 1.0F);
  m_device->clear(DeviceDriverC::CLEAR_ALL, &colour, 0.25F, 7);

  // A row of 8 RGB pixels takes 24 bytes, a multiple of 4, so the usual GL row alignment adds no
  // padding and 96 bytes are enough.
  std::vector<std::uint8_t> rgb(8 * 4 * 3, 9);
  m_buffer->read_pixels(GraphicsBufferC::PIXELS_RGB, rgb.data());
  EXPECT_EQ(rgb[0], 255);
  // 0.5 * 255 is 127.5, which may be stored as 127 or 128.
  EXPECT_NEAR(rgb[1], 128, 1);
  EXPECT_EQ(rgb[rgb.size() - 1], 0);
  std::vector<float> depth(8 * 4, -1.0F);
  m_buffer->read_pixels(GraphicsBufferC::PIXELS_DEPTH, depth.data());
  EXPECT_NEAR(depth[5], 0.25F, 1e-4);
  std::vector<std::uint8_t> stencil(8 * 4, 0);
  m_buffer->read_pixels(GraphicsBufferC::PIXELS_STENCIL, stencil.data());
  EXPECT_EQ(stencil[31], 7);

  GLint read_buffer_before = 0;
  glGetIntegerv(GL_READ_BUFFER, &read_buffer_before);
  // Values that name no pixel kind: the call must leave both the destination bytes and GL's read
  // buffer selection as they were.
  for (const int kind : {0, 6, -3}) {
    std::vector<std::uint8_t> untouched(8 * 4 * 4, 9);
    m_buffer->read_pixels(kind, untouched.data());
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(8 * 4 * 4, 9)) << kind;
  }
  GLint read_buffer_after = 0;
  glGetIntegerv(GL_READ_BUFFER, &read_buffer_after);
  EXPECT_EQ(read_buffer_before, read_buffer_after);
  m_device->set_render_target(nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpenGLBufferTest, UninitialisedAndTexturelessBuffersDoNothing) {
  // The state is 1 before init and after a failed init, and 0 after a successful one.
  EXPECT_EQ(m_buffer->get_state(), 1U);
  std::vector<std::uint8_t> pixels(16, 3);
  m_buffer->flush();
  m_buffer->activate();
  m_buffer->read_pixels(GraphicsBufferC::PIXELS_RGBA, pixels.data());
  EXPECT_EQ(pixels, std::vector<std::uint8_t>(16, 3));
  EXPECT_EQ(platform::current_context(), m_device->get_render_context());

  ASSERT_TRUE(m_buffer->init(0, 16, 16));
  EXPECT_EQ(m_buffer->get_texture(), 0U);
  m_device->activate();
  glBindTexture(GL_TEXTURE_2D, 0);
  m_buffer->bind_texture(m_device.get(), 0);
  // Starts at -1 so that a query that wrote nothing could not pass for a binding of 0.
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);

  // A texture is bound only for this driver's devices.
  ASSERT_TRUE(m_buffer->init(GraphicsBufferC::MODE_COPY_TO_TEXTURE, 16, 16));
  m_device->activate();
  glBindTexture(GL_TEXTURE_2D, 0);
  m_buffer->bind_texture(m_buffer.get(), 0);
  m_buffer->bind_texture(nullptr, 0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
}

TEST_F(OpenGLBufferTest, BadSizesFailAndTheTextureGoesWithTheBuffer) {
  // Each round reuses the buffer that the last failure left behind, so a failed init has to leave
  // it fit for another try, as the successful init after the loop confirms.
  for (const auto& size : {std::pair<int, int>{0, 16}, {16, -1}, {1 << 20, 16}}) {
    EXPECT_FALSE(m_buffer->init(GraphicsBufferC::MODE_COPY_TO_TEXTURE, size.first, size.second));
    EXPECT_EQ(m_buffer->get_state(), 1U);
    EXPECT_FALSE(m_buffer->has_surface());
  }
  ASSERT_TRUE(m_buffer->init(GraphicsBufferC::MODE_COPY_TO_TEXTURE, 16, 16));
  const unsigned first = m_buffer->get_texture();
  // Initialising again starts from nothing.
  ASSERT_TRUE(m_buffer->init(GraphicsBufferC::MODE_COPY_TO_TEXTURE, 32, 32));
  const unsigned second = m_buffer->get_texture();
  m_device->activate();
  // GL may hand out a freed name again, so the old texture can be shown to be gone only when the
  // names differ.
  if (second != first) {
    EXPECT_EQ(glIsTexture(first), GL_FALSE);
  }
  // Releasing the buffer while its own context is current still deletes the texture.
  m_device->set_render_target(m_buffer.get());
  ASSERT_TRUE(platform::current_context() != m_device->get_render_context());
  m_buffer.reset();
  EXPECT_EQ(m_device->set_render_target(nullptr), nullptr);
  EXPECT_EQ(glIsTexture(second), GL_FALSE);
}

TEST_F(OpenGLBufferTest, FillLayoutFillsTheBuffersLayoutWhileItIsTheTarget) {
  ASSERT_TRUE(m_buffer->init(GraphicsBufferC::MODE_COPY_TO_TEXTURE, 16, 16));
  OpenGLViewportC* viewport = m_buffer->get_viewport();
  viewport->set_view_rect(BBox2C(Vector2C(0, 0), Vector2C(100, 100)));
  // The view spreads 100 units over 16 pixels, so the layout's 0 to 50 covers pixels 0 to 7.
  viewport->set_layout_rect(BBox2C(Vector2C(0, 0), Vector2C(50, 100)));
  m_device->set_render_target(m_buffer.get());
  const ColorC black(0, 0, 0, 1);
  m_device->clear(DeviceDriverC::CLEAR_ALL, &black, 1.0F, 0);
  auto* gui = dynamic_cast<GuiDrawInterfaceC*>(m_device->query_interface(SuperClassIdC(SUPERCLASS_GUIDRAW)));
  ASSERT_NE(gui, nullptr);
  gui->begin_gui_draw();
  // The alpha of 0 is deliberate input: white is still expected, so the fill must not be blended
  // by its alpha, which would leave the black clear colour.
  gui->fill_layout(ColorC(1, 1, 1, 0.0F));
  gui->end_gui_draw();
  std::vector<std::uint8_t> rgb(16 * 16 * 3);
  m_buffer->read_pixels(GraphicsBufferC::PIXELS_RGB, rgb.data());
  const auto at = [&](int x, int y) { return rgb[static_cast<std::size_t>((y * 16 + x) * 3)]; };
  EXPECT_EQ(at(2, 8), 255);  // left half: the layout
  EXPECT_EQ(at(13, 8), 0);   // right half: outside it
  m_device->set_render_target(nullptr);
}

}  // namespace
