// The show's scenes, drawn as the show draws them over their whole span, do a
// small share of the work the frame bound allows: the bound never changes what
// the show looks like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>

#include "core/values/color.h"
#include "engine/foundation/scene_budget.h"
#include "engine/startup/engine_startup.h"
#include "tests/support/scene_gl_player.h"
#include "tools/demo_scene_3d.h"
#include "tools/demo_scene_flight.h"
#include "tools/demo_scene_hall.h"
#include "tools/demo_scene_machine.h"
#include "tools/demo_scene_sparks.h"

namespace {

struct ShowScene {
  const char* file;
  std::function<RefPtr<Node>()> build;
  int camera;
  float seconds;
};

class DemoShowFrameWorkGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
};

TEST_F(DemoShowFrameWorkGlTest, EveryFrameOfTheShowStaysFarBelowTheFrameBound) {
  // Forge plays at double speed through a section of 16 s.
  const ShowScene scenes[] = {
      {"forge.oxa", demo_scene_3d::build_forge, demo_scene_3d::CAMERA_ORBIT, 32.0f},
      {"machine.oxa", demo_scene_machine::build_machine, demo_scene_machine::CAMERA_MAIN, 16.0f},
      {"sparks.oxa", demo_scene_sparks::build_sparks, demo_scene_sparks::CAMERA_MAIN, 16.0f},
      {"hall.oxa", demo_scene_hall::build_hall, demo_scene_hall::CAMERA_MAIN, 16.0f},
      {"flight.oxa", demo_scene_flight::build_flight, demo_scene_flight::CAMERA_MAIN, 16.0f},
  };
  for (const ShowScene& scene : scenes) {
    SCOPED_TRACE(scene.file);
    SceneGlPlayerC player(320, 240);
    ASSERT_NO_FATAL_FAILURE(player.OpenDevice());
    ASSERT_NO_FATAL_FAILURE(player.Load(scene.build().Get()));
    ASSERT_NO_FATAL_FAILURE(player.Play(scene.file, scene.camera));
    const std::shared_ptr<SceneBudget>& budget = player.GetImporter()->get_budget();
    std::size_t heaviest = 0;
    for (float t = 0.0f; t <= scene.seconds; t += 0.25f) {
      player.Draw(t, ColorC(0, 0, 0, 1));
      heaviest = std::max(heaviest, budget->GetFrameWork());
    }
    RecordProperty(scene.file, static_cast<int>(heaviest));
    EXPECT_GT(heaviest, 0u);
    EXPECT_LE(heaviest, SceneBudget::DEFAULT_FRAME_WORK_LIMIT / 4);
  }
}

}  // namespace
