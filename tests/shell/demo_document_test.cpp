// The embedded demo as the build wrote it, read back through the player.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/document/file_handle.h"
#include "core/document/file_list.h"
#include "core/document/layer.h"
#include "core/document/scene.h"
#include "core/document/time_segment.h"
#include "core/params/file_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/param_group.h"
#include "core/params/vector2_param.h"
#include "core/player/player.h"
#include "core/values/vector2.h"
#include "engine/animation/composite_veld_controller.h"
#include "engine/animation/scalar_veld_controller.h"
#include "engine/animation/vector_veld_controller.h"
#include "engine/animation/veld_controller.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/image.h"
#include "engine/foundation/node.h"
#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"
#include "platform/message_box.h"
#include "plugins/image/extended_image_effect.h"
#include "plugins/image/jpg_importer.h"
#include "plugins/image/png_importer.h"
#include "plugins/scene_player/oxa_param_registry.h"
#include "plugins/scene_player/oxa_player_attributes.h"
#include "plugins/scene_player/oxa_player_effect.h"
#include "plugins/scene_player/oxa_player_transform.h"
#include "plugins/scene_player/oxa_scene_importer.h"
#include "shell/builtin_classes.h"
#include "tests/shell/shell_test_paths.h"
#include "tools/demo_timing.h"

namespace {

std::string extension_of(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

int int_value(ExtendedImageEffectC* effect, int group, int id, int time) {
  int value = -2;
  static_cast<IntParamC*>(effect->get_param_group(group)->get_param(id))->get_value(time, &value);
  return value;
}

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
  // The show ends with its music: the sections, then the last chord's tail.
  EXPECT_EQ(scene->get_end_time(), demo_timing::MUSIC_END_TICKS);
  EXPECT_EQ(scene->get_bpm(), 120);
  EXPECT_EQ(scene->get_layout_width(), 640);
  EXPECT_EQ(player.get_music_file_name(), "music.mp3");
  EXPECT_GE(demo_timing::SHOW_SECONDS, 60.0);
  // With its 3D sections: two to three minutes.
  EXPECT_GE(demo_timing::SHOW_SECONDS + demo_timing::TAIL_SECONDS, 120.0);
  EXPECT_LE(demo_timing::SHOW_SECONDS + demo_timing::TAIL_SECONDS, 180.0);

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
  // The sections in show order, one layer each, opening and closing on their own bar lines.
  const char* const order[] = {"dawn",   "pulse", "gallery", "orbit",  "machine",
                               "sparks", "hall",  "flight",  "mosaic", "dusk"};
  ASSERT_EQ(std::size(order), static_cast<size_t>(demo_timing::SECTION_COUNT));
  std::map<int, std::pair<std::string, int>> by_start;  // start -> name, end
  for (int i = 0; i < scene->get_layer_count(); ++i) {
    const TimeSegmentC* segment = scene->get_layer(i)->get_time_segment();
    by_start[segment->get_key_time(0)] = {scene->get_layer(i)->get_name(), segment->get_key_time(1)};
  }
  ASSERT_EQ(by_start.size(), std::size(order)) << "no two sections open together";
  int n = 0;
  for (const auto& [start, layer] : by_start) {
    EXPECT_EQ(layer.first, order[n]) << n;
    EXPECT_EQ(start, n * section) << layer.first;
    EXPECT_EQ(layer.second, (n + 1) * section) << layer.first;
    ++n;
  }
  // Every moment of the sections has one on screen.
  for (int t = 0; t < demo_timing::SHOW_TICKS; t += demo_timing::TICKS_PER_BAR / 2) {
    bool visible = false;
    for (int i = 0; i < scene->get_layer_count(); ++i)
      visible = visible || scene->get_layer(i)->get_time_segment()->is_visible(t);
    EXPECT_TRUE(visible) << t;
  }
}

// The pictures: every entry decodes in the importer of its format, all three
// formats are shown through the Extended Image effect, and every such effect draws
// both faces of its quad (the Render group's default culls it).
TEST(DemoDocumentTest, ShowsDecodedPicturesOfEachFormatThroughDrawableImageEffects) {
  platform::MessageBoxRecorder boxes;
  PlayerC player;
  shell::register_builtin_classes(player);
  ASSERT_TRUE(player.init(nullptr, false));
  ASSERT_EQ(player.load_document(shell_test::content_path("demo.dmo").c_str()), 0);
  EXPECT_TRUE(boxes.calls().empty());

  std::map<const FileHandleC*, std::string> pictures;  // file -> extension
  const FileListC* files = player.get_file_list();
  ASSERT_NE(files, nullptr);
  for (int i = 0; i < files->get_file_count(); ++i) {
    const FileHandleC* file = files->get_file(static_cast<unsigned>(i));
    auto* picture = dynamic_cast<PictureImporterC*>(file ? file->get_importable() : nullptr);
    if (picture == nullptr) continue;
    const std::string name = picture->get_filename();
    const std::string ext = extension_of(name);
    pictures[file] = ext;
    EXPECT_GT(picture->get_width(), 0.0f) << name;
    EXPECT_GT(picture->get_height(), 0.0f) << name;
    EXPECT_NE(picture->get_pixels(), nullptr) << name;
    if (ext == ".png")
      EXPECT_NE(dynamic_cast<PngImporterC*>(picture), nullptr) << name;
    else
      EXPECT_NE(dynamic_cast<JpgImporterC*>(picture), nullptr) << name;
  }

  const SceneC* scene = player.get_scene();
  ASSERT_NE(scene, nullptr);
  const int section = demo_timing::TICKS_PER_BAR * demo_timing::BARS_PER_SECTION;
  std::set<std::string> shown;  // extensions of the pictures on screen
  int image_effects = 0;
  bool alpha_picture_blends = false;
  for (int i = 0; i < scene->get_layer_count(); ++i) {
    const LayerC* layer = scene->get_layer(i);
    for (int j = 0; j < layer->get_effect_count(); ++j) {
      auto* effect = dynamic_cast<ExtendedImageEffectC*>(layer->get_effect(j));
      if (effect == nullptr) continue;
      ++image_effects;
      const int from = effect->get_time_segment()->get_key_time(0);
      EXPECT_EQ(int_value(effect, 2, 45, from), 0) << layer->get_name() << " effect " << j << ": CullFace";
      FileHandleC* source = nullptr;
      int file_time = 0;
      static_cast<FileParamC*>(effect->get_param_group(1)->get_param(1))->get_value(from, &source, &file_time);
      ASSERT_NE(source, nullptr) << layer->get_name() << " effect " << j;
      const auto picture = pictures.find(source);
      if (picture == pictures.end()) continue;  // a composition as a picture
      shown.insert(picture->second);
      const std::string name = static_cast<PictureImporterC*>(source->get_importable())->get_filename();
      if (name == "title.png") {
        EXPECT_LT(from, section) << "the title opens the show";
      }
      if (name == "credits.png") {
        EXPECT_EQ(effect->get_time_segment()->get_key_time(1), demo_timing::SHOW_TICKS) << "the credits close it";
      }
      if (name == "title.png" || name == "credits.png" || name == "sparkle.png") {
        EXPECT_EQ(int_value(effect, 2, 3, from), 1) << name << ": Blending";
        alpha_picture_blends = true;
      }
    }
  }
  EXPECT_GE(image_effects, 8);
  EXPECT_TRUE(alpha_picture_blends);
  for (const char* ext : {".png", ".jpg", ".jp2", ".j2k"}) EXPECT_EQ(shown.count(ext), 1u) << ext;
}

// The engine scenes: each entry rebuilds its graph with cameras of both kinds, and the
// players that show it carry the tracks its Veld controllers exported, one of them
// running at another speed and shifted.
// Veld tracks (with their object) on the graph's nodes and cameras, depth first.
void collect_tracks(Spatial* spatial, std::vector<std::pair<const Object*, const VeldController*>>& tracks) {
  std::vector<const Object*> owners = {spatial};
  if (auto* camera_node = spatial->CastTo<CameraNode>()) owners.push_back(camera_node->GetCamera());
  for (const Object* owner : owners)
    for (Controller* c = owner->GetFirstController(); c != nullptr; c = c->GetNextController())
      if (const auto* composite = dynamic_cast<const CompositeVeldController*>(c)) {
        // A composite exports through its children.
        for (Controller* child : composite->GetChildren())
          if (const auto* track = dynamic_cast<const VeldController*>(child)) tracks.emplace_back(owner, track);
      } else if (dynamic_cast<const ScalarVeldController*>(c) || dynamic_cast<const VectorVeldController*>(c)) {
        // Quaternion and morph tracks play their keys without a parameter of their own.
        tracks.emplace_back(owner, static_cast<const VeldController*>(c));
      }
  if (auto* node = spatial->CastTo<Node>())
    for (int i = 0; i < node->GetQuantity(); ++i)
      if (RefPtr<Spatial> child = node->GetChild(i)) collect_tracks(child.Get(), tracks);
}

TEST(DemoDocumentTest, PlaysEngineScenesThroughPlayersWithTheirExportedTracks) {
  StartEngine();  // as the program does before it loads
  platform::MessageBoxRecorder boxes;
  PlayerC player;
  shell::register_builtin_classes(player);
  ASSERT_TRUE(player.init(nullptr, false));
  ASSERT_EQ(player.load_document(shell_test::content_path("demo.dmo").c_str()), 0);
  EXPECT_TRUE(boxes.calls().empty());

  const FileListC* files = player.get_file_list();
  std::set<const OxaSceneImporterC*> scenes;
  for (int i = 0; i < files->get_file_count(); ++i) {
    const FileHandleC* file = files->get_file(static_cast<unsigned>(i));
    auto* scene = dynamic_cast<const OxaSceneImporterC*>(file ? file->get_importable() : nullptr);
    if (scene == nullptr) continue;
    scenes.insert(scene);
    ASSERT_TRUE(scene->get_root()) << i;
    // The forge is seen through two cameras, each other scene through its main one at least.
    ASSERT_GE(scene->get_camera_count(), std::string(scene->get_filename()) == "forge.oxa" ? 2 : 1)
        << scene->get_filename();
  }
  // The forge and the four scenes of the middle sections.
  ASSERT_EQ(scenes.size(), 5u);

  const SceneC* scene = player.get_scene();
  const int section = demo_timing::TICKS_PER_BAR * demo_timing::BARS_PER_SECTION;
  std::set<const OxaSceneImporterC*> played;
  std::set<bool> camera_kinds;  // orthographic or not
  int players = 0;
  bool scaled = false;
  bool shifted = false;
  for (int i = 0; i < scene->get_layer_count(); ++i) {
    const LayerC* layer = scene->get_layer(i);
    for (int j = 0; j < layer->get_effect_count(); ++j) {
      auto* effect = dynamic_cast<OxaPlayerEffectC*>(layer->get_effect(j));
      if (effect == nullptr) continue;
      ++players;
      const int from = effect->get_time_segment()->get_key_time(0);
      FileHandleC* source = nullptr;
      int file_time = 0;
      static_cast<FileParamC*>(effect->get_attributes_group()->get_param(OxaPlayerAttributesC::SCENE))
          ->get_value(from, &source, &file_time);
      ASSERT_NE(source, nullptr) << layer->get_name();
      auto* shown = dynamic_cast<OxaSceneImporterC*>(source->get_importable());
      ASSERT_EQ(scenes.count(shown), 1u) << layer->get_name();
      played.insert(shown);
      // Every track of the graph finds its parameter in the registry stored with the player.
      std::vector<std::pair<const Object*, const VeldController*>> tracks;
      collect_tracks(shown->get_root().Get(), tracks);
      // The forge carries tracks; so does any other scene that animates its host parameters.
      if (std::string(shown->get_filename()) == "forge.oxa") {
        EXPECT_GE(tracks.size(), 3u);
      }
      for (const auto& [owner, track] : tracks)
        EXPECT_NE(effect->get_registry()->find_parameter(track->GetId(), track->GetParamId()), nullptr)
            << layer->get_name() << ": track of " << (owner->GetName() ? owner->GetName() : "?");
      if (!tracks.empty()) {
        EXPECT_GT(effect->get_param_group_count(), 2) << layer->get_name();
      }
      // Every picture the scene draws is a file of the document.
      {
        Stream objects;
        objects.AddTopLevel(shown->get_root().Get());
        objects.RegisterAll();
        for (int k = 0; k < objects.GetRegisteredCount(); ++k) {
          const Object* image = objects.GetRegistered(k);
          if (!image->IsExactly(Image::TYPE) || !image->GetHostLink()) continue;
          auto* picture = dynamic_cast<FileParamC*>(effect->get_registry()->find_parameter(image->GetId(), 0));
          ASSERT_NE(picture, nullptr) << layer->get_name() << ": " << image->GetName();
          FileHandleC* file = nullptr;
          int picture_time = 0;
          picture->get_value(from, &file, &picture_time);
          EXPECT_NE(file, nullptr) << layer->get_name() << ": " << image->GetName();
        }
        objects.ClearRegistration();
      }
      int camera = -1;
      static_cast<IntParamC*>(effect->get_attributes_group()->get_param(OxaPlayerAttributesC::CAMERA))
          ->get_value(from, &camera);
      ASSERT_NE(shown->get_camera(camera), nullptr) << layer->get_name();
      camera_kinds.insert(shown->get_camera(camera)->GetCamera()->ortographics);
      float time_scale = 0.0f;
      float time_shift = 0.0f;
      static_cast<FloatParamC*>(effect->get_transform_group()->get_param(OxaPlayerTransformC::TIME_SCALE))
          ->get_value(from, &time_scale);
      static_cast<FloatParamC*>(effect->get_transform_group()->get_param(OxaPlayerTransformC::TIME_SHIFT))
          ->get_value(from, &time_shift);
      scaled = scaled || time_scale != 1.0f;
      shifted = shifted || time_shift != 0.0f;
      // A scene of its own plays once from its start over the whole section and layout,
      // through its main camera.
      const std::string name = layer->get_name();
      if (name == "machine" || name == "sparks" || name == "hall" || name == "flight") {
        EXPECT_EQ(std::string(shown->get_filename()), name + ".oxa");
        EXPECT_EQ(from, layer->get_time_segment()->get_key_time(0)) << name;
        EXPECT_EQ(effect->get_time_segment()->get_key_time(1) - from, section) << name;
        EXPECT_EQ(camera, 0) << name;
        EXPECT_EQ(time_scale, 1.0f) << name;
        // The player is handed show time: the scene reads 0 at the section's opening.
        const float opening = static_cast<float>(from) / demo_timing::TICKS_PER_SECOND * time_scale + time_shift;
        EXPECT_NEAR(opening, 0.0f, 1e-3f) << name;
        Vector2C size;
        static_cast<Vector2ParamC*>(effect->get_attributes_group()->get_param(OxaPlayerAttributesC::SIZE))
            ->get_value(from, size);
        EXPECT_EQ(size.x, 640.0f) << name;
        EXPECT_EQ(size.y, 480.0f) << name;
      }
    }
  }
  EXPECT_EQ(played, scenes) << "every scene is on screen";
  EXPECT_GE(players, 6);
  EXPECT_EQ(camera_kinds.size(), 2u) << "perspective and orthographic";
  EXPECT_TRUE(scaled);
  EXPECT_TRUE(shifted);
}

}  // namespace
