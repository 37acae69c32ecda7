// Documents of the show with a damaged scene stream, found by hostile-input
// rounds: a child link that no longer resolves, a bone's child link set to 0,
// a BSP record removed. Each leaves objects held only by links that hold no
// count (a joint's node, a bone, a portal's region); such objects are gone
// after the load and the links read null. The document loads and every
// scene section plays, the damaged scene without what it lost. Others stack
// effect nodes 24 deep; their every scene plays too.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/device/device_list.h"
#include "core/document/effect.h"
#include "core/document/file_handle.h"
#include "core/document/file_list.h"
#include "core/document/layer.h"
#include "core/document/scene.h"
#include "core/document/time_base.h"
#include "core/document/time_segment.h"
#include "core/player/player.h"
#include "core/values/color.h"
#include "device_opengl/opengl_device.h"
#include "device_opengl/opengl_viewport.h"
#include "engine/animation/ik_controller.h"
#include "engine/animation/skin_controller.h"
#include "engine/foundation/node.h"
#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"
#include "engine/surfaces/portals/convex_region.h"
#include "engine/surfaces/portals/portal.h"
#include "platform/message_box.h"
#include "plugins/scene_player/oxa_player_effect.h"
#include "plugins/scene_player/oxa_scene_importer.h"
#include "shell/builtin_classes.h"
#include "tools/demo_timing.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

std::string regression(const char* name) {
  return std::string(SF_SHELL_REGRESSIONS) + "/" + name;
}

// Links of the kinds that hold no count, in every scene of the document: how
// many there are and how many read null.
struct HeldLinks {
  int links = 0;
  int gone = 0;
  void count(const Object* linked) {
    ++links;
    if (linked == nullptr) ++gone;
  }
};

HeldLinks held_links_of(const PlayerC& player) {
  HeldLinks held;
  const FileListC* files = player.get_file_list();
  for (int i = 0; i < files->get_file_count(); ++i) {
    const FileHandleC* file = files->get_file(static_cast<unsigned>(i));
    auto* scene = dynamic_cast<const OxaSceneImporterC*>(file ? file->get_importable() : nullptr);
    if (scene == nullptr || !scene->get_root()) continue;
    Stream objects;
    objects.AddTopLevel(scene->get_root().Get());
    objects.RegisterAll();
    for (int k = 0; k < objects.GetRegisteredCount(); ++k) {
      const Object* object = objects.GetRegistered(k);
      if (auto* ik = dynamic_cast<const IKController*>(object)) {
        for (int j = 0; j < ik->GetJointQuantity(); ++j) held.count(ik->GetJoint(j)->GetObject());
      } else if (auto* skin = dynamic_cast<const SkinController*>(object)) {
        for (int b = 0; b < skin->GetBoneQuantity(); ++b) held.count(skin->GetBone(b));
      } else if (auto* region = dynamic_cast<const ConvexRegion*>(object)) {
        for (int p = 0; p < region->GetPortalCount(); ++p) held.count(region->GetPortal(p)->GetAdjacentRegion());
      }
    }
    objects.ClearRegistration();
  }
  return held;
}

// Draws every scene player of the document at the start, a quarter and the
// middle of its section; the number of frames drawn.
int play_every_scene(PlayerC& player) {
  DeviceListC devices;
  auto* device = new OpenGLDeviceC();
  const BBox2C layout(Vector2C(0, 0), Vector2C(kWidth, kHeight));
  device->get_viewport()->set_view_rect(layout);
  device->get_viewport()->set_layout_rect(layout);
  devices.add_device(device);
  if (!device->init(nullptr, nullptr, 123, DeviceDriverC::MODE_WINDOWED, kWidth, kHeight, 0, nullptr)) return 0;
  TimeBaseC time_base{demo_timing::BEATS_PER_MINUTE, 4, 2};

  SceneC* scene = player.get_scene();
  int drawn = 0;
  for (int i = 0; i < scene->get_layer_count(); ++i) {
    LayerC* layer = scene->get_layer(i);
    for (int j = 0; j < layer->get_effect_count(); ++j) {
      auto* effect = dynamic_cast<OxaPlayerEffectC*>(layer->get_effect(j));
      if (effect == nullptr) continue;
      const std::int32_t from = layer->get_time_segment()->get_key_time(0);
      const std::int32_t section = demo_timing::TICKS_PER_BAR * demo_timing::BARS_PER_SECTION;
      for (const std::int32_t time : {from, from + section / 4, from + section / 2}) {
        const ColorC black(0, 0, 0, 1);
        device->activate();
        device->begin_draw();
        device->clear(DeviceDriverC::CLEAR_ALL, &black, 1.0F, 0);
        device->push_state();
        effect->initialize(1, &devices, &time_base);
        effect->render(time, &devices, &time_base);
        device->pop_state();
        device->end_draw();
        ++drawn;
      }
    }
  }
  return drawn;
}

class DamagedDocumentsGlTest : public ::testing::Test {
 protected:
  void SetUp() override { StartEngine(); }
};

TEST_F(DamagedDocumentsGlTest, LoadAndPlayEverySceneWithoutWhatTheDamageTookAway) {
  // Lost links: some link of the damaged scene lost its object, and reads
  // null. The others hold 24 gloss maps, or 24 planar shadows, each drawing
  // the next: drawn once per path, a frame would never end.
  const struct {
    const char* name;
    bool lost_links;
  } documents[] = {
      {"demo_ik_joint_child_link.dmo", true},   {"demo_skin_bone_child_link.dmo", true},
      {"demo_portal_region_removed.dmo", true}, {"demo_gloss_chain.dmo", false},
      {"demo_shadow_chain.dmo", false},
  };
  for (const auto& document : documents) {
    SCOPED_TRACE(document.name);
    platform::MessageBoxRecorder boxes;
    PlayerC player;
    shell::register_builtin_classes(player);
    ASSERT_TRUE(player.init(nullptr, false));
    ASSERT_EQ(player.load_document(regression(document.name).c_str()), 0);
    EXPECT_TRUE(boxes.calls().empty());
    if (document.lost_links) {
      const HeldLinks held = held_links_of(player);
      EXPECT_GT(held.links, 0);
      EXPECT_GT(held.gone, 0);
    }
    EXPECT_GT(play_every_scene(player), 0);
  }
}

}  // namespace
