// Every index a frame hands to GL, and every index a draw checks, is paid into
// the scene's frame bound first: effect models repeated on one mesh and meshes
// sharing one index list stop at the bound however many the stream stores.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/camera.h"
#include "engine/foundation/draw_work.h"
#include "engine/foundation/node.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"
#include "engine/render/screen_fill.h"
#include "engine/startup/engine_startup.h"
#include "platform/debug_output.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/recorded_draw.h"
#include "tests/engine/support/view_scenes.h"

namespace {

constexpr int kTriangles = 1000;

// Meshes of one triangle's three vertices that all share one list of
// kTriangles triangles, each mesh with its own chain of effect models.
RefPtr<Node> SharedListScene(int meshes, int effects_per_mesh) {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(3));
  (*vertices)[1] = Vector3(1.0f, 0.0f, 0.0f);
  (*vertices)[2] = Vector3(0.0f, 1.0f, 0.0f);
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3 * kTriangles));
  for (int i = 0; i < 3 * kTriangles; ++i) (*indices)[i] = i % 3;
  RefPtr<Node> root(new Node());
  for (int m = 0; m < meshes; ++m) {
    RefPtr<TriMesh> mesh(new TriMesh(3, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, kTriangles, indices, nullptr));
    for (int e = 0; e < effects_per_mesh; ++e) mesh->AttachEffect(new EffectModel());
    root->AttachChild(mesh);
  }
  return root;
}

class IndexWorkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override {
    recorder.renderer.ScanCapabilities();
    recorder.renderer.SetCamera(camera);
  }
  void TearDown() override { recorder.renderer.SetCamera(nullptr); }

  // Indices handed to GL by one frame of the scene under the budget.
  std::size_t DrawFrame(Spatial& root, const std::shared_ptr<SceneBudget>& budget) {
    root.UpdateWorldState(0.0f);
    root.ComputeWorldBound();
    budget->BeginFrame();
    const ScopedSceneBudget scope(budget);
    return static_cast<std::size_t>(recorder.Draw(root));
  }

  RecordedDraw recorder;
  RefPtr<Camera> camera = new Camera();
};

TEST_F(IndexWorkTest, RepeatedDrawsOfOneListStopAtTheBound) {
  constexpr std::size_t kLimit = 60000;
  struct Case {
    const char* what;
    int meshes;            // at scale 1
    int effects_per_mesh;  // at scale 1
    bool meshes_grow;      // the scale multiplies the meshes, else the effects
  };
  const Case cases[] = {
      {"effect models on one mesh", 1, 8, false},
      {"meshes sharing one list", 8, 1, true},
      {"effect models on meshes sharing one list", 4, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t first_drawn = 0;
    std::size_t largest_wanted = 0;
    for (const int scale : {1, 2, 4, 8}) {
      const int meshes = c.meshes_grow ? c.meshes * scale : c.meshes;
      const int effects = c.meshes_grow ? c.effects_per_mesh : c.effects_per_mesh * scale;
      const RefPtr<Node> root = SharedListScene(meshes, effects);
      auto budget = std::make_shared<SceneBudget>("indices.oxa");
      budget->SetFrameWorkLimit(kLimit);
      platform::DebugOutputCapture capture;
      const std::size_t drawn = DrawFrame(*root, budget);
      if (scale == 1) first_drawn = drawn;
      EXPECT_LE(budget->GetFrameWork(), kLimit);
      EXPECT_LE(drawn, kLimit) << "scale " << scale;
      const std::size_t wanted = static_cast<std::size_t>(3 * kTriangles) * meshes * effects;
      // Each mesh also pays the check of its indices and its entry, each effect its draw call.
      const std::size_t paid = wanted + static_cast<std::size_t>(3 * kTriangles + DrawWork::NODE) * meshes +
                               DrawWork::DRAW_CALL * static_cast<std::size_t>(meshes * effects);
      largest_wanted = wanted;
      EXPECT_EQ(paid > kLimit, capture.text().find("Scene 'indices.oxa'") != std::string::npos) << capture.text();
      if (paid <= kLimit) {
        EXPECT_EQ(drawn, wanted) << "within the bound every draw is made";
      }
    }
    EXPECT_GT(first_drawn, 0u);
    EXPECT_GT(largest_wanted, 2 * kLimit) << "the largest scene would draw far past the bound";
  }
}

// A camera on the axis of a tube around it, a small square ahead: the walls
// beside the eye cross its plane and fill only what they show, so the frame
// pays about one viewport of fill and draws every index at any count of sides.
TEST_F(IndexWorkTest, ACameraInsideATunnelDrawsItWhole) {
  recorder.gl.floats[GL_PROJECTION_MATRIX] = view_scenes::Perspective(60.0, 16.0 / 9.0, 0.1, 1000.0);
  recorder.gl.integer_arrays[GL_VIEWPORT] = {0, 0, 320, 180};
  for (const int sides : {24, 48, 64, 96}) {
    SCOPED_TRACE(sides);
    RefPtr<Node> root(new Node());
    const RefPtr<TriMesh> tunnel = view_scenes::Triangles(view_scenes::Tunnel(sides));
    root->AttachChild(tunnel);
    root->AttachChild(view_scenes::Triangles(view_scenes::Square(0.25f, -10.0f)));
    auto budget = std::make_shared<SceneBudget>("tunnel.oxa");
    recorder.DrawEarlierFrame(*root);
    platform::DebugOutputCapture capture;
    const std::size_t drawn = DrawFrame(*root, budget);
    const std::size_t indices = 3 * static_cast<std::size_t>(tunnel->GetTriangleQuantity()) + 6;
    EXPECT_EQ(drawn, indices);
    EXPECT_FALSE(budget->IsFrameSpent());
    EXPECT_EQ(capture.text(), "");
    // Each index checked and drawn, and a little more than one viewport.
    EXPECT_GE(budget->GetFrameWork(), 2 * indices + static_cast<std::size_t>(ScreenFill::VIEWPORT_WORK) - 2);
    EXPECT_LE(budget->GetFrameWork(), 2 * indices + static_cast<std::size_t>(1.5 * ScreenFill::VIEWPORT_WORK));
  }
}

// The reviewers' streams: the show's forge scene with 250 effect models on
// each of 4 meshes sharing one list, and 1,024 meshes sharing one list of
// 16,384 triangles. One frame stays within the bound and still draws.
TEST_F(IndexWorkTest, StreamsRepeatingOneListDrawOneFrameWithinTheBound) {
  for (const char* name : {"frame_effect_chains", "frame_shared_indices"}) {
    SCOPED_TRACE(name);
    std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto budget = std::make_shared<SceneBudget>(std::string(name) + ".oxa");
    std::vector<RefPtr<Object>> tops;
    {
      const ScopedSceneBudget scope(budget);
      tops = LoadTopLevelAsAPlayer(data.data(), data.size());
    }
    ASSERT_FALSE(tops.empty());
    platform::DebugOutputCapture capture;
    std::size_t drawn = 0;
    budget->BeginFrame();
    for (const RefPtr<Object>& top : tops) {
      Spatial* root = top->CastTo<Spatial>();
      if (root == nullptr) continue;
      root->ResolveRenderStates(nullptr);
      root->UpdateWorldState(0.5f);
      root->ComputeWorldBound();
      const ScopedSceneBudget scope(budget);
      drawn += static_cast<std::size_t>(recorder.Draw(*root));
    }
    EXPECT_GT(drawn, 0u);
    EXPECT_LE(drawn, SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
    EXPECT_NE(capture.text().find("Scene '" + std::string(name) + ".oxa'"), std::string::npos) << capture.text();
  }
}

}  // namespace
