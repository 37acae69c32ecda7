// Nested compositions drawn through the real OpenGL device.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/device/device_list.h"
#include "core/scene_plugins/scene_to_image_importer.h"
#include "device_opengl/opengl_device.h"
#include "device_opengl/opengl_viewport.h"
#include "tests/core/scene_plugins/scene_fixture.h"

namespace {

using namespace scenetest;

// Opens a 64 x 64 device whose view and layout rectangles are both (0,0)-(64,64), so one layout
// unit is one pixel and the tests can use layout coordinates directly in pixel().
class NestedGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* device = new OpenGLDeviceC();
    const BBox2C layout(Vector2C(0, 0), Vector2C(64, 64));
    device->get_viewport()->set_view_rect(layout);
    device->get_viewport()->set_layout_rect(layout);
    m_devices.add_device(device);
    // A fatal failure in SetUp keeps the test body from running, so no test uses m_device while it
    // is still null.
    ASSERT_TRUE(device->init(nullptr, nullptr, 123, DeviceDriverC::MODE_WINDOWED, 64, 64, 0, nullptr));
    m_device = device;
  }

  // One frame of the outer composition as the play loop draws it: cleared to blue, then the effect.
  void draw_frame(EffectC* effect) {
    const ColorC blue(0, 0, 1, 1);
    m_device->activate();
    m_device->begin_draw();
    // Blue is used by none of the compositions, so a blue pixel means that the effect drew nothing
    // there.
    m_device->clear(DeviceDriverC::CLEAR_ALL, &blue, 1.0F, 0);
    m_device->push_state();
    effect->render(0, &m_devices, nullptr);
    m_device->pop_state();
    m_device->end_draw();
    // Pixels are read from the back buffer, where the frame was drawn, as nothing here swaps the
    // buffers.
    glReadBuffer(GL_BACK);
  }

  static std::array<int, 3> pixel(int x, int y) {
    std::uint8_t rgb[3] = {};
    // Three-byte pixels do not fill the default four-byte row alignment; with 1 the read writes
    // exactly the three bytes of rgb.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
  }

  SceneFilesC m_files;
  DeviceListC m_devices;
  // A plain pointer to the device handed to m_devices, kept for direct calls; the fixture does not
  // release it itself.
  OpenGLDeviceC* m_device = nullptr;
};

constexpr std::array<int, 3> RED = {255, 0, 0};
constexpr std::array<int, 3> GREEN = {0, 255, 0};
constexpr std::array<int, 3> BLUE = {0, 0, 255};

// Samples just inside two opposite corners of the box and just outside two of its sides, so a
// wrong size or offset shows up. A vertically mirrored picture would fail too: y = 20 would land
// near 43, above the box's upper edge of 28.
TEST_F(NestedGlTest, SceneEffectPutsTheNestedPictureOnItsRectangle) {
  FileHandleC* file = m_files.add_scene(32, 32, ColorC(1, 0, 0, 1));
  ReleasablePtr<SceneEffectC> effect(new SceneEffectC());
  // 32 x 32 at half scale around (44, 20): the box (36, 12)-(52, 28).
  place(effect.get(), Vector2C(44, 20), Vector2C(0.5F, 0.5F), file);
  draw_frame(effect.get());
  EXPECT_EQ(pixel(44, 20), RED);
  EXPECT_EQ(pixel(37, 13), RED);
  EXPECT_EQ(pixel(51, 27), RED);
  EXPECT_EQ(pixel(34, 20), BLUE);
  EXPECT_EQ(pixel(44, 30), BLUE);
  EXPECT_EQ(pixel(10, 50), BLUE);
  // The device's viewport is as it was.
  EXPECT_EQ(m_device->get_viewport()->get_view_rect(), BBox2C(Vector2C(0, 0), Vector2C(64, 64)));

  // A nested composition inside the nested one lands inside its rectangle in turn.
  FileHandleC* inner_file = m_files.add_scene(32, 32, ColorC(0, 1, 0, 1));
  // The effect goes into the composition that the outer effect already shows, so the second frame
  // picks it up without placing anything again.
  auto* inner = add_effect(add_layer(scene_of(file)), new SceneEffectC());
  place(inner, Vector2C(8, 8), Vector2C(0.5F, 0.5F), inner_file);  // nested box (0,0)-(16,16): outer (36,12)-(44,20)
  draw_frame(effect.get());
  // Nested coordinates are halved and moved by (36, 12), so the inner edge at 16 lands at 36 + 8 =
  // 44 across and 12 + 8 = 20 up. (38, 14) lies inside that box, (48, 24) only in the outer one.
  EXPECT_EQ(pixel(38, 14), GREEN);
  EXPECT_EQ(pixel(48, 24), RED);
}

TEST_F(NestedGlTest, SceneToImageTextureHoldsTheRenderedComposition) {
  // Both sides are already powers of two, so the texture is not rounded and one texel matches one
  // layout unit.
  FileHandleC* file = m_files.add_scene(64, 32, ColorC(0, 1, 0, 1));
  FileHandleC* inner_file = m_files.add_scene(32, 32, ColorC(1, 0, 0, 1));
  auto* inner = add_effect(add_layer(scene_of(file)), new SceneEffectC());
  place(inner, Vector2C(16, 16), Vector2C(1, 1), inner_file);  // the left half
  ReleasablePtr<SceneToImageImporterC> importer(new SceneToImageImporterC());
  importer->set_scene_file(file);
  importer->initialize(ImportableC::INIT_START, &m_devices, nullptr);
  ASSERT_EQ(SceneToImageImporterC::get_buffer_width(importer->get_buffer_index()), 64);
  ASSERT_EQ(SceneToImageImporterC::get_buffer_height(importer->get_buffer_index()), 32);

  m_device->activate();
  importer->evaluate_at(0, &m_devices, nullptr);
  // Drawing into the buffer must leave the device's own context current, or the GL calls that
  // follow would go elsewhere.
  EXPECT_EQ(platform::current_context(), m_device->get_render_context());
  // Unbinding first means that glGetTexImage can only read what bind_texture binds.
  glBindTexture(GL_TEXTURE_2D, 0);
  importer->bind_texture(m_device, 0);
  std::vector<std::uint8_t> texels(64 * 32 * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  const auto at = [&](int x, int y) {
    // Rows are 64 texels of four bytes: (8, 16) starts at (16 x 64 + 8) x 4 = 4128.
    const std::size_t i = static_cast<std::size_t>((y * 64 + x) * 4);
    return std::array<int, 3>{texels[i], texels[i + 1], texels[i + 2]};
  };
  EXPECT_EQ(at(8, 16), RED);
  EXPECT_EQ(at(56, 16), GREEN);
  // The buffers are shared by all importers and go with the last one, so it is released here,
  // while the device still exists, and the count can be checked.
  importer.reset();
  EXPECT_EQ(SceneToImageImporterC::get_buffer_count(), 0);
}

}  // namespace
