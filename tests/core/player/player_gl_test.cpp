// The play loop with the real OpenGL device on the virtual display.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/device/device_driver.h"
#include "core/device/device_list.h"
#include "core/document/document_builder.h"
#include "core/document/layer.h"
#include "core/document/memory_chunk_writer.h"
#include "core/document/scene.h"
#include "core/document/time_segment.h"
#include "core/player/player.h"
#include "device_opengl/opengl_device_desc.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "tests/core/player/player_doubles.h"

namespace {

using namespace player_test;

TestDescC<TestEffectC> g_effect_desc(CLASS_TYPE_EFFECT, SUPERCLASS_EFFECT, "Test Effect");

// Writes the signature first, then an empty device chunk, then the composition. The keys switch
// the layer and its effect on from tick 0 to tick 1048576, which is 512 seconds at the 2048 ticks
// a second the tests below count with.
std::vector<std::uint8_t> document_with_one_effect(int end_time) {
  MemoryChunkWriterC writer;
  DocumentBuilderC builder(&writer);
  builder.write_signature();
  builder.begin_device(CLASS_OPENGL_DEVICEDRIVER, "OpenGL Device Driver");
  builder.end_chunk();
  ReleasablePtr<SceneC> scene(new SceneC());
  scene->set_end_time(end_time);
  scene->set_layout_size(320, 240);
  LayerC* layer = LayerC::create(scene.get());
  scene->add_layer(layer);
  layer->get_time_segment()->add_key(0);
  layer->get_time_segment()->add_key(1 << 20);
  TestEffectC* effect = new TestEffectC();
  effect->set_name("E");
  effect->get_time_segment()->add_key(0);
  effect->get_time_segment()->add_key(1 << 20);
  layer->insert_effect(effect);
  builder.write_composition(scene.get());
  return writer.get_data();
}

class PlayerGlTest : public ::testing::Test {
 protected:
  // Messages left by an earlier test are dropped first, and the log is in place before a loaded
  // effect can write to it.
  PlayerGlTest() {
    platform::discard_messages();
    test_log() = log;
    player.register_class(opengl_device_desc());
    player.register_class(&g_effect_desc);
    player.init(nullptr, false);
    // The clock without music, 400 ms a reading.
    player.set_clock_source([this] { return now += 400; });
  }
  // Clears the global hook and log before the members go. The player is declared last and so
  // destroyed first, while the counter its clock reads still exists.
  ~PlayerGlTest() override {
    render_hook() = nullptr;
    test_log() = nullptr;
    platform::discard_messages();
  }

  int renders() const { return log->count_prefix("E render"); }

  CallLogPtr log = std::make_shared<CallLogC>();
  platform::MessageBoxRecorder boxes;
  std::int64_t now = 0;
  PlayerC player;
};

// The start of playing takes the reading 400, so the frames see 400, 800, 1200 and 1600 ms. The
// fifth difference, 2000 ms, is tick 4096, the end time, and draws nothing.
TEST_F(PlayerGlTest, PlaysToTheEndTime) {
  const std::vector<std::uint8_t> doc = document_with_one_effect(4096);  // two seconds
  ASSERT_EQ(player.load_document_memory(doc.data(), doc.size()), 0);
  EXPECT_EQ(player.run(), 0);
  EXPECT_EQ(renders(), 4);  // at 400, 800, 1200 and 1600 ms
  EXPECT_EQ(player.get_device_list(), nullptr);
  // Only the missing sound library may have spoken.
  for (const auto& call : boxes.calls()) EXPECT_EQ(call.caption, "FMOD Error");
}

TEST_F(PlayerGlTest, EscapeInTheDeviceWindowEndsPlaying) {
  // At 400 ms a frame this end is about 1.3 million frames away, so a run of one frame was ended
  // by the key.
  const std::vector<std::uint8_t> doc = document_with_one_effect(1 << 30);
  ASSERT_EQ(player.load_document_memory(doc.data(), doc.size()), 0);
  render_hook() = [](DeviceListC* devices) {
    auto* device = dynamic_cast<DeviceDriverC*>(devices->find_by_super_class(SUPERCLASS_DEVICEDRIVER));
    ASSERT_NE(device, nullptr);
    // Posting only queues the key, so the current frame is finished and the loop takes the message
    // afterwards.
    platform::post_message(static_cast<platform::WindowHandle>(device->get_window()), platform::MSG_CHAR, 27, 0);
  };
  EXPECT_EQ(player.run(), 0);
  EXPECT_EQ(renders(), 1);
}

}  // namespace
