// Every section of the embedded show that plays an engine scene shows it over
// the rest of its layer: the layer drawn with and without its scene player
// differs over much of the picture.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/device/device_list.h"
#include "core/document/effect.h"
#include "core/document/layer.h"
#include "core/document/scene.h"
#include "core/document/time_base.h"
#include "core/document/time_segment.h"
#include "core/player/player.h"
#include "core/values/color.h"
#include "device_opengl/opengl_device.h"
#include "device_opengl/opengl_viewport.h"
#include "engine/startup/engine_startup.h"
#include "platform/message_box.h"
#include "plugins/scene_player/oxa_player_effect.h"
#include "shell/builtin_classes.h"
#include "tests/shell/shell_test_paths.h"
#include "tests/support/fake_frame_time.h"
#include "tools/demo_timing.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
using Frame = std::vector<std::uint8_t>;

class DemoSectionsGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartEngine();
    shell::register_builtin_classes(m_player);
    ASSERT_TRUE(m_player.init(nullptr, false));
    ASSERT_EQ(m_player.load_document(shell_test::content_path("demo.dmo").c_str()), 0);
    auto* device = new OpenGLDeviceC();
    const BBox2C layout(Vector2C(0, 0), Vector2C(kWidth, kHeight));
    device->get_viewport()->set_view_rect(layout);
    device->get_viewport()->set_layout_rect(layout);
    m_devices.add_device(device);
    ASSERT_TRUE(device->init(nullptr, nullptr, 123, DeviceDriverC::MODE_WINDOWED, kWidth, kHeight, 0, nullptr));
    m_device = device;
  }

  // The layer's effects at the time, drawn as the play loop draws them.
  Frame draw(LayerC* layer, std::int32_t time, bool with_players) {
    const ColorC black(0, 0, 0, 1);
    m_device->activate();
    m_device->begin_draw();
    m_device->clear(DeviceDriverC::CLEAR_ALL, &black, 1.0F, 0);
    m_device->push_state();
    for (int i = layer->get_effect_count() - 1; i >= 0; --i) {
      EffectC* effect = layer->get_effect(i);
      if (!with_players && dynamic_cast<OxaPlayerEffectC*>(effect) != nullptr) continue;
      if (!effect->get_time_segment()->is_visible(time)) continue;
      effect->initialize(1, &m_devices, &m_time_base);
      effect->render(time, &m_devices, &m_time_base);
    }
    m_device->pop_state();
    m_device->end_draw();
    Frame frame(static_cast<std::size_t>(3 * kWidth * kHeight));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    return frame;
  }

  // The scenes' frames are timed on a clock that stands still: the pictures never depend on how fast the
  // machine draws.
  FakeFrameTimeC m_frame_time;
  PlayerC m_player;
  DeviceListC m_devices;
  OpenGLDeviceC* m_device = nullptr;
  TimeBaseC m_time_base{demo_timing::BEATS_PER_MINUTE, 4, 2};
};

TEST_F(DemoSectionsGlTest, ScenesShowOverTheirLayers) {
  SceneC* scene = m_player.get_scene();
  int sections = 0;
  for (int i = 0; i < scene->get_layer_count(); ++i) {
    LayerC* layer = scene->get_layer(i);
    bool plays = false;
    for (int j = 0; j < layer->get_effect_count(); ++j)
      plays = plays || dynamic_cast<OxaPlayerEffectC*>(layer->get_effect(j)) != nullptr;
    if (!plays) continue;
    ++sections;
    // Half way through the section, in the layer's own time.
    const std::int32_t time =
        layer->get_time_segment()->get_key_time(0) + demo_timing::TICKS_PER_BAR * demo_timing::BARS_PER_SECTION / 2;
    const Frame with = draw(layer, time, true);
    const Frame without = draw(layer, time, false);
    int changed = 0;
    for (std::size_t p = 0; p < with.size(); p += 3) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(int{with[p + c]} - int{without[p + c]});
      if (d > 24) ++changed;
    }
    EXPECT_GT(changed, kWidth * kHeight / 10) << layer->get_name();
  }
  EXPECT_EQ(sections, 6);
}

}  // namespace
