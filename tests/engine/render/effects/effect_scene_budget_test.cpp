// What the procedural effects build and draw stays within their scene's
// budget: past its bytes an effect goes without its arrays, past a frame's
// vertices it draws nothing that frame, and the scene file is named once.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/camera.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effects/effect_billboard.h"
#include "engine/render/effects/effect_billboard_with_trail.h"
#include "engine/render/effects/effect_metaballs.h"
#include "engine/render/effects/effect_spikes.h"
#include "engine/render/effects/effect_stream.h"
#include "engine/render/effects/effect_tcb_curves.h"
#include "engine/render/effects/effect_tex_displacement.h"
#include "engine/render/render_registry.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/startup/engine_startup.h"
#include "platform/debug_output.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/recording_gl.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/sanitizer_build.h"

namespace {

// Records the calls, but only counts the vertices issued one by one or from
// arrays, so that a frame of millions of them costs no memory.
class VertexCountingGl : public RecordingGl {
 public:
  std::size_t vertices = 0;

  void Vertex3f(float, float, float) override { ++vertices; }
  void Normal3f(float, float, float) override {}
  void Color3f(float, float, float) override {}
  void Color4f(float, float, float, float) override {}
  void TexCoord2f(float, float) override {}
  void DrawArrays(unsigned mode, int first, int count) override {
    vertices += static_cast<std::size_t>(count);
    RecordingGl::DrawArrays(mode, first, count);
  }
};

// A cube's eight corners, three vertices each with the normal of its face.
RefPtr<TriMesh> CubeMesh() {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(24));
  RefPtr<SmartVector3fDataContainer> normals(new SmartVector3fDataContainer(24));
  for (int face = 0; face < 3; ++face) {
    for (int corner = 0; corner < 8; ++corner) {
      const Vector3 p(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f, corner & 4 ? 1.0f : -1.0f);
      Vector3 n(0, 0, 0);
      n[face] = p[face];
      (*vertices)[8 * face + corner] = p;
      (*normals)[8 * face + corner] = n;
    }
  }
  return RefPtr<TriMesh>(new TriMesh(24, vertices, normals, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, 0, nullptr, nullptr));
}

// The heap of the C library; sanitizer runtimes keep their own.
constexpr bool kHeapMeasured =
#ifdef SF_TEST_ASAN
    false;
#else
    true;
#endif

std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

class EffectSceneBudgetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  VertexCountingGl gl;
  ScopedGlApi scoped{gl};
};

struct EffectCase {
  const char* what;
  std::function<EffectState*()> make;
  std::size_t byte_limit;
  std::size_t vertex_limit;
};

std::vector<EffectCase> EffectCases() {
  constexpr std::size_t kAll = SceneBudget::DEFAULT_BYTE_LIMIT;
  constexpr std::size_t kFrame = SceneBudget::DEFAULT_FRAME_WORK_LIMIT;
  const auto metaballs = [](int cells) {
    return [cells]() -> EffectState* {
      auto* e = new EffectMetaballs();
      e->resolution_x = e->resolution_y = e->resolution_z = cells;
      e->active_x = e->active_y = e->active_z = cells;
      e->balls[0] = EffectMetaballs::Ball{1, 20.0f, 0, 0, 0, 0, 0};
      return e;
    };
  };
  const auto trail = []() -> EffectState* {
    auto* e = new EffectBillboardWithTrail();
    e->centre_mode = 1;
    return e;
  };
  return {
      // 65^3 points and 64^3 cubes: about 16 MB.
      {"metaball grid past the bytes", metaballs(64), 8u << 20, kFrame},
      // 17^3 points evaluated.
      {"metaball points past the frame", metaballs(16), kAll, 4000},
      // Ten curves of nine keys and fifty samples: about 13 KB.
      {"curve field past the bytes", [] { return new EffectTCBCurveField(); }, 4096, kFrame},
      // 90 keys built, 500 points sampled and 500 drawn.
      {"curve field past the frame", [] { return new EffectTCBCurveField(); }, kAll, 1000},
      // 90 keys built, 500 points sampled and 50 drawn.
      {"curve morph past the frame", [] { return new EffectTCBCurveMorph(); }, kAll, 600},
      // 64 x 64 cells of up to 20 vertices.
      {"displacement grid past the frame", [] { return new EffectTexDisplacement(); }, kAll, 80000},
      // 8 threads of 100 flares of 4 vertices.
      {"stream flares past the frame", [] { return new EffectStream(); }, kAll, 3000},
      // Eight spikes of 12 vertices.
      {"spikes past the bytes", [] { return new EffectSpikes(); }, 1024, kFrame},
      {"spikes past the frame", [] { return new EffectSpikes(); }, kAll, 95},
      // Eight quads of 4 vertices.
      {"billboards past the bytes", [] { return new EffectBillboard(); }, 512, kFrame},
      {"billboards past the frame", [] { return new EffectBillboard(); }, kAll, 31},
      // Eight quads of 4 vertices (1 KB) and five trail steps of 2 vertices a centre.
      {"trails past the bytes", trail, 512, kFrame},
      {"trails past the frame", trail, kAll, 4 * 8 + 5 * 2 * 8 - 1},
  };
}

TEST_F(EffectSceneBudgetTest, EffectsPastTheBudgetDrawNothingAndNameTheSceneAndDrawWithRoom) {
  for (const EffectCase& c : EffectCases()) {
    SCOPED_TRACE(c.what);
    for (const bool room : {false, true}) {
      auto budget = std::make_shared<SceneBudget>("effects.oxa");
      if (!room) {
        budget->SetByteLimit(c.byte_limit);
        budget->SetFrameWorkLimit(c.vertex_limit);
      }
      const ScopedSceneBudget scope(budget);
      platform::DebugOutputCapture capture;
      RefPtr<TriMesh> owner = CubeMesh();
      RefPtr<EffectState> effect(c.make());
      owner->AttachEffect(effect);
      std::size_t drawn = 0;
      for (int frame = 0; frame < 2; ++frame) {
        budget->BeginFrame();
        effect->Update(0.5f);
        gl.vertices = 0;
        gl.calls.clear();
        effect->Draw();
        drawn += gl.vertices;
        if (!room) {
          EXPECT_EQ(gl.Count("Begin") + gl.Count("DrawArrays"), 0) << gl.Names();
        }
      }
      if (room) {
        EXPECT_GT(drawn, 0u);
        EXPECT_EQ(capture.text(), "");
      } else {
        EXPECT_EQ(drawn, 0u);
        EXPECT_LE(budget->GetBytesInUse(), c.byte_limit);
        EXPECT_NE(capture.text().find("Scene 'effects.oxa'"), std::string::npos) << capture.text();
      }
      owner->DetachEffect(effect);
      effect = nullptr;
      EXPECT_EQ(budget->GetBytesInUse(), 0u) << "given back";
    }
  }
}

// A deep trail whose rewound states do not fit shares none of them and draws
// what it draws with room.
TEST_F(EffectSceneBudgetTest, TrailsWithoutRoomForSharedRewindsDrawAlike) {
  std::size_t drawn[2] = {};
  for (const bool room : {false, true}) {
    auto budget = std::make_shared<SceneBudget>("trails.oxa");
    // The quads take 1 KB; ten ancestors at five steps would take several more.
    if (!room) budget->SetByteLimit(2048);
    const ScopedSceneBudget scope(budget);
    platform::DebugOutputCapture capture;
    RefPtr<Node> root(new Node());
    Node* parent = root.Get();
    for (int depth = 1; depth < 10; ++depth) {
      RefPtr<Node> child(new Node());
      child->local_translate = Vector3(1.0f, 0.0f, 0.0f);
      parent->AttachChild(child);
      parent = child.Get();
    }
    RefPtr<TriMesh> owner = CubeMesh();
    parent->AttachChild(owner);
    RefPtr<EffectBillboardWithTrail> trail(new EffectBillboardWithTrail());
    trail->centre_mode = 1;
    owner->AttachEffect(trail.Get());
    root->UpdateWorldState(0.5f);
    budget->BeginFrame();
    trail->Update(0.5f);
    gl.vertices = 0;
    trail->Draw();
    drawn[room] = gl.vertices;
    EXPECT_LE(budget->GetBytesInUse(), room ? SceneBudget::DEFAULT_BYTE_LIMIT : 2048u);
    EXPECT_EQ(capture.text().find("Scene 'trails.oxa'") != std::string::npos, !room) << capture.text();
  }
  EXPECT_GT(drawn[1], 0u);
  EXPECT_EQ(drawn[0], drawn[1]);
}

// The shared rewinds hold their states from the scene drawn; once the scene
// and its player are gone, so is the scene's budget, and with it its bytes.
TEST_F(EffectSceneBudgetTest, SharedRewindsLetAGoneScenesBudgetGo) {
  const std::size_t total = SceneBudget::GetTotalBytesInUse();
  std::weak_ptr<SceneBudget> gone;
  {
    auto budget = std::make_shared<SceneBudget>("trails.oxa");
    gone = budget;
    PlayerContext record(PlayerContext::CONTEXT_RENDER);
    const ScopedPlayerContext player(&record);
    const ScopedSceneBudget scope(budget);
    RefPtr<Node> root(new Node());
    RefPtr<Node> arm(new Node());
    root->AttachChild(arm);
    RefPtr<TriMesh> owner = CubeMesh();
    arm->AttachChild(owner);
    RefPtr<EffectBillboardWithTrail> trail(new EffectBillboardWithTrail());
    owner->AttachEffect(trail.Get());
    root->UpdateWorldState(0.5f);
    budget->BeginFrame();
    const std::size_t quads = budget->GetBytesInUse();
    trail->Draw();
    EXPECT_GT(budget->GetBytesInUse(), quads) << "the rewinds of two ancestors are held";
  }
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(SceneBudget::GetTotalBytesInUse(), total);
}

// Curves whose keys the allocator cannot give are left out; the draw goes on.
TEST_F(EffectSceneBudgetTest, CurvesTheAllocatorRefusesAreLeftOut) {
  if (!test_support::kAllocationFailuresObservable) GTEST_SKIP() << "the sanitizer runtime dies on a failed allocation";
  const int code = test_support::run_with_address_space_headroom(64u << 20, [this] {
    // Only the allocator may refuse: about 320 MB of keys.
    SceneBudget::SetTotalByteLimit(SIZE_MAX);
    auto budget = std::make_shared<SceneBudget>("curves.oxa");
    budget->SetByteLimit(SIZE_MAX);
    budget->SetFrameWorkLimit(SIZE_MAX);
    const ScopedSceneBudget scope(budget);
    RefPtr<EffectTCBCurveField> field(new EffectTCBCurveField());
    field->curve_count = EffectTCBCurves::MAX_CURVES;
    field->segments = EffectTCBCurves::MAX_SEGMENTS;
    field->samples = 2;
    field->Draw();
    const bool empty = field->GetCurves().empty() && field->GetSamples().empty() && gl.vertices == 0;
    return empty && budget->GetBytesInUse() == 0 ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

// The show's scene with effects copied and raised to the engine's maxima: each
// loads and updates in no time, and would build gigabytes or millions of
// vertices a frame when drawn.
TEST_F(EffectSceneBudgetTest, StreamsOfEffectsAtTheirMaximaStayWithinTheBudgetWhenDrawn) {
  constexpr std::size_t kBytes = 32u << 20;
  constexpr std::size_t kVertices = 1u << 16;
  for (const char* name : {"metaballs_fields", "curve_fields", "displacement_grids", "stream_flares"}) {
    SCOPED_TRACE(name);
    std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string scene_file = std::string(name) + ".oxa";
    auto budget = std::make_shared<SceneBudget>(scene_file);
    budget->SetByteLimit(kBytes);
    budget->SetFrameWorkLimit(kVertices);
    platform::DebugOutputCapture capture;
    const std::size_t heap_before = HeapInUse();
    std::vector<RefPtr<Object>> tops;
    {
      const ScopedSceneBudget scope(budget);
      tops = LoadTopLevelAsAPlayer(data.data(), data.size());
    }
    ASSERT_FALSE(tops.empty());
    RefPtr<VeldOGLRenderer> renderer(new VeldOGLRenderer());
    renderer->ScanCapabilities();
    RefPtr<Camera> camera(new Camera());
    renderer->SetCamera(camera);
    PlayerContext context(PlayerContext::CONTEXT_RENDER);
    // Frame -1 may go to building the driver's code for the scene's states.
    for (int frame = -1; frame < 2; ++frame) {
      const ScopedPlayerContext pushed(&context);
      budget->BeginFrame();
      const ScopedSceneBudget scope(budget);
      gl.vertices = 0;
      gl.calls.clear();
      for (const RefPtr<Object>& top : tops) {
        Spatial* root = top->CastTo<Spatial>();
        if (root == nullptr) continue;
        const float seconds = 0.5f + static_cast<float>(std::max(frame, 0));
        root->ResolveRenderStates(nullptr);
        root->UpdatePreprocessControllers(seconds);
        root->UpdateWorldState(seconds);
        root->ComputeWorldBound();
        root->UpdatePostprocessControllers(seconds);
        renderer->DrawScene(root);
      }
      EXPECT_LE(gl.vertices, kVertices) << "frame " << frame;
      if (frame >= 0) {
        EXPECT_GT(gl.Count("DrawElements"), 0) << "the scene's meshes still draw";
      }
      if (kHeapMeasured) {
        EXPECT_LE(HeapInUse(), heap_before + kBytes + (8u << 20)) << "frame " << frame;
      }
    }
    EXPECT_LE(budget->GetBytesInUse(), kBytes);
    EXPECT_NE(capture.text().find("Scene '" + scene_file + "'"), std::string::npos) << capture.text();
    renderer->SetCamera(nullptr);
  }
}

}  // namespace
