// The reviewers' streams that make the GL driver build a program for each of
// thousands of drawn meshes, or code for hundreds of combinations of lights,
// played as the show plays a scene: what the driver builds is charged to the
// scene and stops at its memory, with one line naming the scene; each frame
// builds only what it pays for; and the charges go back with the scene.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/values/color.h"
#include "engine/foundation/geometry.h"
#include "engine/foundation/node.h"
#include "engine/foundation/scene_budget.h"
#include "engine/render/driver_cost.h"
#include "engine/render/opengl_renderer.h"
#include "engine/render/shader.h"
#include "engine/render/state_combinations.h"
#include "engine/startup/engine_startup.h"
#include "platform/debug_output.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/support/count_lines.h"
#include "tests/support/scene_gl_player.h"

namespace {

// Programs of the meshes below the node, and how many of them are compiled.
void CountPrograms(const Spatial& spatial, int& programs, int& compiled) {
  if (const auto* geometry = spatial.CastTo<Geometry>()) {
    for (Object* object : {geometry->GetVertexShader(), geometry->GetPixelShader()}) {
      const Shader* shader = object != nullptr ? object->CastTo<Shader>() : nullptr;
      if (shader == nullptr) continue;
      ++programs;
      compiled += shader->renderer_data[0] != 0 ? 1 : 0;
    }
  }
  if (const auto* node = spatial.CastTo<Node>()) {
    for (int i = 0; i < node->GetQuantity(); ++i) {
      if (const Spatial* child = node->GetChild(i)) CountPrograms(*child, programs, compiled);
    }
  }
}

class DriverBuildsGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
};

TEST_F(DriverBuildsGlTest, StreamsOfProgramsAndLightCombinationsStopAtTheScenesMemory) {
  constexpr std::size_t kBytes = std::size_t{16} << 20;
  constexpr int kFrames = 4;
  for (const char* name :
       {"frame_fragment_programs_drawn", "frame_fragment_programs_5000", "frame_light_combinations"}) {
    SCOPED_TRACE(name);
    std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string scene_file = std::string(name) + ".oxa";
    std::vector<RefPtr<Object>> tops = LoadTopLevelAsAPlayer(data.data(), data.size());
    ASSERT_FALSE(tops.empty());
    RefPtr<Node> root(tops[0]->CastTo<Node>());
    ASSERT_TRUE(root);
    std::shared_ptr<SceneBudget> budget;
    platform::DebugOutputCapture capture;
    {
      SceneGlPlayerC player(160, 120);
      ASSERT_NO_FATAL_FAILURE(player.OpenDevice());
      player.Show(root.Get(), scene_file.c_str(), 0);
      budget = player.GetImporter()->get_budget();
      budget->SetByteLimit(kBytes);
      int programs = 0;
      int compiled = 0;
      for (int frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(frame);
        player.Draw(0.25f * static_cast<float>(frame), ColorC(0, 0, 0, 1));
        EXPECT_LE(budget->GetFrameWork(), SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
        EXPECT_LE(budget->GetBytesInUse(), kBytes);
        programs = 0;
        compiled = 0;
        CountPrograms(*root, programs, compiled);
        // A frame pays each program's compile and first draw.
        EXPECT_LE(static_cast<std::size_t>(compiled), (frame + 1) * SceneBudget::DEFAULT_FRAME_WORK_LIMIT /
                                                          (DriverCost::PROGRAM_WORK + DriverCost::PROGRAM_DRAW_WORK));
        const auto* renderer = dynamic_cast<OpenGLRenderer*>(player.GetEffect()->get_renderer());
        ASSERT_NE(nullptr, renderer);
        EXPECT_LE(renderer->GetStateCombinationCount(), StateCombinations::CAPACITY);
      }
      EXPECT_LE(static_cast<std::size_t>(compiled) * DriverCost::PROGRAM_BYTES, kBytes);
      if (programs > 0) {
        EXPECT_GT(compiled, 0);
        EXPECT_LT(compiled, programs);
      }
      EXPECT_GT(budget->GetBytesInUse(), kBytes / 2) << "what the driver builds is counted";
      EXPECT_EQ(1, CountLines(capture.text(), "Scene '" + scene_file + "': what it builds past")) << capture.text();
    }
    root = nullptr;
    tops.clear();
    EXPECT_EQ(0u, budget->GetBytesInUse()) << "the scene's programs and the player's renderer are gone";
  }
}

}  // namespace
