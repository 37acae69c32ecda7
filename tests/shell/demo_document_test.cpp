// The embedded demo as the build wrote it, read back through the player.
#include <gtest/gtest.h>

#include "core/document/layer.h"
#include "core/document/scene.h"
#include "core/document/time_segment.h"
#include "core/player/player.h"
#include "platform/message_box.h"
#include "shell/builtin_classes.h"
#include "tests/shell/shell_test_paths.h"
#include "tools/demo_timing.h"

namespace {

TEST(DemoDocumentTest, LoadsWithSectionsOnTheEightBarGridEndingWithTheMusic) {
  platform::MessageBoxRecorder boxes;
  PlayerC player;
  shell::register_builtin_classes(player);
  ASSERT_TRUE(player.init(nullptr, false));
  int progress_calls = 0;
  player.set_progress_callback([&progress_calls](float) { ++progress_calls; });
  ASSERT_EQ(player.load_document(shell_test::content_path("demo.dmo").c_str()), 0);
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_GT(progress_calls, 10);

  const SceneC* scene = player.get_scene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->get_end_time(), demo_timing::BAR_COUNT * demo_timing::TICKS_PER_BAR);
  EXPECT_EQ(scene->get_bpm(), 120);
  EXPECT_EQ(scene->get_layout_width(), 640);
  EXPECT_EQ(player.get_music_file_name(), "music.mp3");
  // The music is at least as long as the show.
  EXPECT_GE(demo_timing::SHOW_SECONDS + demo_timing::TAIL_SECONDS,
            scene->get_end_time() / static_cast<double>(demo_timing::TICKS_PER_SECOND));
  EXPECT_GE(demo_timing::SHOW_SECONDS, 60.0);

  ASSERT_EQ(scene->get_layer_count(), demo_timing::SECTION_COUNT);
  const int section = demo_timing::TICKS_PER_BAR * demo_timing::BARS_PER_SECTION;
  for (int i = 0; i < scene->get_layer_count(); ++i) {
    const LayerC* layer = scene->get_layer(i);
    ASSERT_NE(layer, nullptr);
    const TimeSegmentC* segment = layer->get_time_segment();
    ASSERT_EQ(segment->get_key_count(), 2) << layer->get_name();
    EXPECT_EQ(segment->get_key_time(0) % section, 0) << layer->get_name();
    EXPECT_EQ(segment->get_key_time(1) % section, 0) << layer->get_name();
    EXPECT_GT(layer->get_effect_count(), 0) << layer->get_name();
  }
  // Every moment of the show has a section on screen.
  for (int t = 0; t < scene->get_end_time(); t += demo_timing::TICKS_PER_BAR / 2) {
    bool visible = false;
    for (int i = 0; i < scene->get_layer_count(); ++i)
      visible = visible || scene->get_layer(i)->get_time_segment()->is_visible(t);
    EXPECT_TRUE(visible) << t;
  }
}

}  // namespace
