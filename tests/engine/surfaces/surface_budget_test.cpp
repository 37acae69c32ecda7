// What curved surfaces, terrain pages and continuous-LOD meshes build beyond
// their stored bytes is held from the scene's budget, and what they generate
// each frame from its frame budget: drawn through the OpenGL renderer, an
// object past either bound draws nothing, and one line names the scene file.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/camera.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_budget.h"
#include "engine/render/effect_model.h"
#include "engine/render/render_registry.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/startup/engine_startup.h"
#include "engine/surfaces/bezier/bezier_mesh.h"
#include "engine/surfaces/bezier/bezier_rectangle3.h"
#include "engine/surfaces/clod/clod_mesh.h"
#include "engine/surfaces/terrain/terrain_page.h"
#include "platform/debug_output.h"
#include "tests/engine/support/recorded_draw.h"
#include "tests/engine/support/recording_gl.h"
#include "tests/engine/surfaces/surface_test_support.h"
#include "tests/support/count_lines.h"

namespace {

constexpr std::size_t KB = 1024;

// patch_count bicubic patches over one 4 x 4 control grid, tessellated at the level.
RefPtr<Spatial> BezierSurface(int patch_count, int level) {
  RefPtr<SmartVector3fDataContainer> points(new SmartVector3fDataContainer(16));
  for (int k = 0; k < 16; ++k) (*points)[k] = Vector3(float(k % 4), float(k / 4), k == 5 ? 1.0f : 0.0f);
  std::vector<RefPtr<BezierPatch>> patches;
  for (int p = 0; p < patch_count; ++p) {
    std::vector<int32_t> indices(16);
    for (int k = 0; k < 16; ++k) indices[static_cast<std::size_t>(k)] = k;
    patches.push_back(new BezierRectangle3(indices));
  }
  RefPtr<BezierMesh> mesh(new BezierMesh(16, points, nullptr, nullptr, patches));
  mesh->GetInnerMesh()->AttachEffect(new EffectModel());
  mesh->SetTessellationLevel(level);
  return mesh.Get();
}

// The object made within the scene under test, with the effect that draws meshes.
RefPtr<Spatial> Made(const RefPtr<Object>& object) {
  Spatial* spatial = object ? object->CastTo<Spatial>() : nullptr;
  if (spatial != nullptr) spatial->AttachEffect(new EffectModel());
  return spatial;
}

// A stored object, saved outside the scene under test, loaded within it.
RefPtr<Spatial> Loaded(const std::function<RefPtr<Object>()>& make) {
  std::vector<uint8_t> bytes;
  {
    const ScopedSceneBudget elsewhere(std::make_shared<SceneBudget>("elsewhere.oxa"));
    bytes = SaveObject(make());
  }
  return Made(LoadObject(bytes));
}

RefPtr<Object> Page(int size) {
  std::vector<uint16_t> heights;
  for (int k = 0; k < size * size; ++k) heights.push_back(static_cast<uint16_t>((k * 7919) % 60000));
  return new TerrainPage(size, heights, Vector2(0, 0), 0.0f, 20.0f, 1.0f);
}

RefPtr<Object> Clod(int n) {
  const GridMesh grid = MakeGrid(n);
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer());
  vertices->GetVector() = grid.vertices;
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer());
  indices->GetVector() = grid.indices;
  return new ClodMesh(static_cast<int>(grid.vertices.size()), vertices, nullptr, nullptr, nullptr,
                      static_cast<int>(grid.indices.size() / 3), indices);
}

class SurfaceBudgetTest : public ::testing::Test, protected RecordedDraw {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  void SetUp() override {
    camera->SetFrustum(90.0f, 1.0f, 1.0f, 1000.0f);
    renderer.SetCamera(camera);
  }

  // The eye above the middle of a page of that size, looking down.
  void LookDown(int size) {
    const float middle = 0.5f * static_cast<float>(size - 1);
    camera->SetFrame(Vector3(middle, middle, 40.0f), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1));
  }

  // A frame's detail for a terrain page, as the player's view update gives it.
  void Simplify(Spatial& object) {
    if (TerrainPage* page = object.CastTo<TerrainPage>()) {
      page->ResetBlocks();
      page->Simplify(renderer, camera->GetLocation(), camera->GetDirection(), false);
    }
  }

  RefPtr<Camera> camera{new Camera()};
};

TEST_F(SurfaceBudgetTest, DerivedArraysPastTheScenesBytesAreLeftOutAndDrawNothing) {
  struct Case {
    const char* what;
    std::size_t limit;
    int page_size;  // the view for a terrain page
    std::function<RefPtr<Spatial>()> make;
  };
  const std::vector<Case> cases = {
      {"Bezier mesh at level 8", 1024 * KB, 0, [] { return BezierSurface(1, 8); }},
      {"64 Bezier patches at level 4", 512 * KB, 0, [] { return BezierSurface(64, 4); }},
      {"terrain page of 65 loaded", 128 * KB, 65, [] { return Loaded([] { return Page(65); }); }},
      {"terrain page of 65 made", 128 * KB, 65, [] { return Made(Page(65)); }},
      {"collapse records loaded", 2 * KB, 0, [] { return Loaded([] { return Clod(12); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.page_size > 0) LookDown(c.page_size);
    {
      const auto roomy = std::make_shared<SceneBudget>("roomy.oxa");
      const ScopedSceneBudget scope(roomy);
      RefPtr<Spatial> object = c.make();
      ASSERT_TRUE(object);
      EXPECT_GT(roomy->GetBytesInUse(), c.limit) << "what the object builds is held";
      Simplify(*object);
      EXPECT_GT(Draw(*object), 0);
    }
    const auto small = std::make_shared<SceneBudget>("small.oxa");
    small->SetByteLimit(c.limit);
    platform::DebugOutputCapture capture;
    const ScopedSceneBudget scope(small);
    RefPtr<Spatial> object = c.make();
    ASSERT_TRUE(object) << "a refused object still loads";
    EXPECT_LE(small->GetBytesInUse(), c.limit);
    Simplify(*object);
    EXPECT_EQ(Draw(*object), 0);
    EXPECT_EQ(CountLines(capture.text(), "Scene 'small.oxa'"), 1) << capture.text();
    object = nullptr;
    EXPECT_EQ(small->GetBytesInUse(), 0u);
  }
}

TEST_F(SurfaceBudgetTest, WorkRedoneEveryFramePastTheFramesVerticesDrawsNothing) {
  // Two pages of 33 x 33 samples rebuild up to 1089 vertices each and draw
  // their indices: only one fits in a frame.
  const auto budget = std::make_shared<SceneBudget>("frame.oxa");
  platform::DebugOutputCapture capture;
  const ScopedSceneBudget scope(budget);
  LookDown(33);
  const RefPtr<Spatial> first = Loaded([] { return Page(33); });
  const RefPtr<Spatial> second = Loaded([] { return Page(33); });
  Simplify(*first);
  DrawEarlierFrame(*first);
  budget->BeginFrame();
  Simplify(*first);
  ASSERT_GT(Draw(*first), 0);
  const std::size_t limit = budget->GetFrameWork() * 3 / 2;
  budget->SetFrameWorkLimit(limit);
  RefPtr<Spatial> clod = Loaded([] { return Clod(12); });
  ClodMesh& mesh = *clod->CastTo<ClodMesh>();
  for (int frame = 0; frame < 2; ++frame) {
    budget->BeginFrame();
    Simplify(*first);
    Simplify(*second);
    EXPECT_GT(Draw(*first), 0) << frame;
    EXPECT_EQ(Draw(*second), 0) << frame;
  }
  // The walk down to the coarsest level rewrites every listed index entry.
  const int last = mesh.GetRecordCount() - 1;
  std::size_t walk = 0;
  for (const CollapseRecord& r : mesh.GetRecords()) walk += r.positions.size();
  ASSERT_GT(walk, 0u);
  ASSERT_LE(walk, limit);
  budget->BeginFrame();
  ASSERT_TRUE(budget->TakeFrameWork(limit - walk + 1));
  mesh.SetTargetRecord(last);
  EXPECT_EQ(Draw(mesh), 0);
  EXPECT_EQ(mesh.GetCurrentRecord(), 0);
  budget->BeginFrame();
  EXPECT_GT(Draw(mesh), 0);
  EXPECT_EQ(mesh.GetCurrentRecord(), last);
  EXPECT_EQ(CountLines(capture.text(), "Scene 'frame.oxa'"), 1) << capture.text();
}

}  // namespace
