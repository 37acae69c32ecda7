// What a draw repeats is paid into the scene's frame bound before it runs:
// each draw call, each state, light and texture unit applied, and each shader
// constant walked and register uploaded. Scenes that repeat them past the
// bound stop there, and the GL calls they make stay bounded.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/camera.h"
#include "engine/foundation/draw_work.h"
#include "engine/foundation/fog_state.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/spot_light.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"
#include "engine/render/render_registry.h"
#include "engine/render/shader_constants.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/render/vertex_shader.h"
#include "engine/startup/engine_startup.h"
#include "platform/debug_output.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/player_update_passes.h"
#include "tests/engine/support/recording_gl.h"

namespace {

constexpr std::size_t kLimit = 1 << 14;

// An image that "binds" without a host.
class BoundImage : public Image {
 public:
  int BindHostTexture(bool& uploaded, bool& mipmapped) override {
    uploaded = true;
    mipmapped = false;
    return BIND_OK;
  }
};

// A one-triangle mesh with an EffectModel.
RefPtr<TriMesh> Triangle() {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(3));
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3));
  for (int i = 0; i < 3; ++i) (*indices)[i] = i;
  RefPtr<TriMesh> mesh(new TriMesh(3, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 1, indices, nullptr));
  mesh->AttachEffect(new EffectModel());
  return mesh;
}

class DrawWorkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override {
    gl.version = "2.1.0";
    gl.extensions = "GL_ARB_vertex_program GL_ARB_fragment_program";
    renderer.ScanCapabilities();
    renderer.SetCamera(camera);
  }
  void TearDown() override { renderer.SetCamera(nullptr); }

  // One frame of the scene under a budget of that limit, its GL calls recorded.
  void DrawFrame(Spatial& root, const std::shared_ptr<SceneBudget>& budget) {
    root.ResolveRenderStates(nullptr);
    root.UpdateWorldState(0.0f);
    root.ComputeWorldBound();
    const ScopedSceneBudget scope(budget);
    budget->BeginFrame();
    gl.calls.clear();
    const ScopedPlayerContext scoped(&context);
    root.Draw(renderer);
  }

  // The scene drawn in an earlier frame without a bound, so that the frame a
  // test counts finds the driver's code for its states built.
  void DrawEarlierFrame(Spatial& root) {
    auto earlier = std::make_shared<SceneBudget>();
    earlier->SetFrameWorkLimit(std::numeric_limits<std::size_t>::max());
    DrawFrame(root, earlier);
  }

  RecordingGl gl;
  ScopedGlApi use_gl{gl};
  RefPtr<VeldOGLRenderer> renderer_ref = new VeldOGLRenderer();
  VeldOGLRenderer& renderer = *renderer_ref;
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
  RefPtr<Camera> camera = new Camera();
};

// Meshes drawn with what each applies: a few draw their all; thousands stop at
// the bound, with the GL calls of what they apply bounded by what the bound pays.
TEST_F(DrawWorkTest, DrawsAndWhatTheyApplyStopAtTheBound) {
  struct Case {
    const char* what;
    std::function<void(Node&)> dress;  // states on the meshes' parent
    const char* call;                  // a GL call the repeated step makes
    int calls_per_step;
    std::size_t units_per_step;
  };
  const Case cases[] = {
      {"one-triangle draws", [](Node&) {}, "DrawElements", 1, DrawWork::DRAW_CALL},
      {"the default states", [](Node&) {}, "ShadeModel", 1, DrawWork::STATE},
      {"eight spot lights, a material and fog",
       [](Node& node) {
         RefPtr<LightState> lights(new LightState());
         for (int i = 0; i < LightState::MAX_LIGHTS; ++i) lights->AttachLight(new SpotLight());
         node.SetRenderState(lights);
         RefPtr<FogState> fog(new FogState());
         fog->enabled = true;
         node.SetRenderState(fog);
         node.SetRenderState(new MaterialState());
       },
       // Ambient, diffuse, specular, position and spot direction.
       "Lightfv", 5, DrawWork::LIGHT},
      {"four textured units",
       [](Node& node) {
         RefPtr<TextureState> textures(new TextureState());
         for (int u = 0; u < TextureState::MAX_TEXTURES; ++u) {
           RefPtr<Texture> texture(new Texture());
           texture->SetImage(new BoundImage());
           textures->SetTexture(u, texture);
         }
         node.SetRenderState(textures);
       },
       // The blend colour of each unit.
       "TexEnvfv", 1, DrawWork::TEXTURE_UNIT},
  };
  for (const Case& c : cases) {
    for (const int meshes : {4, 4096}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(meshes) + " meshes");
      RefPtr<Node> root(new Node());
      c.dress(*root);
      for (int m = 0; m < meshes; ++m) root->AttachChild(Triangle());
      DrawEarlierFrame(*root);
      auto budget = std::make_shared<SceneBudget>("draws.oxa");
      budget->SetFrameWorkLimit(kLimit);
      platform::DebugOutputCapture capture;
      DrawFrame(*root, budget);
      const std::size_t steps = static_cast<std::size_t>(gl.Count(c.call) / c.calls_per_step);
      EXPECT_LE(budget->GetFrameWork(), kLimit);
      if (meshes == 4) {
        EXPECT_GE(steps, 4u) << "within the bound every mesh draws";
        EXPECT_FALSE(budget->IsFrameSpent()) << capture.text();
      } else {
        EXPECT_LE(steps * c.units_per_step, kLimit);
        EXPECT_GT(steps, 0u);
        EXPECT_NE(capture.text().find("Scene 'draws.oxa'"), std::string::npos);
      }
    }
  }
}

// Constants walked and uploaded for each mesh: a long list, a list many
// meshes share, and wide constants. Each entry and register is paid as it is
// uploaded, so the uploads stop at the bound.
TEST_F(DrawWorkTest, ConstantsUploadedForEveryMeshStopAtTheBound) {
  struct Case {
    const char* what;
    int meshes;     // at scale 1
    int entries;    // at scale 1
    int registers;  // each entry's
    bool meshes_grow;
  };
  const Case cases[] = {
      {"a long list on one mesh", 1, 1024, 1, false},
      {"one list that many meshes share", 8, 128, 1, true},
      {"wide constants", 1, 4, 256, false},
  };
  RefPtr<VertexShader> program(new VertexShader());
  program->SetProgram(0, "!!ARBvp1.0\nEND\n", 9);
  for (const Case& c : cases) {
    std::size_t largest_wanted = 0;
    for (const int scale : {1, 8, 128}) {
      SCOPED_TRACE(std::string(c.what) + " x " + std::to_string(scale));
      const int meshes = c.meshes_grow ? c.meshes * scale : c.meshes;
      const int entries = c.meshes_grow ? c.entries : c.entries * scale;
      RefPtr<ShaderConstants> constants(new ShaderConstants());
      const std::vector<float> values(4 * static_cast<std::size_t>(c.registers), 1.0f);
      for (int e = 0; e < entries; ++e) {
        constants->AddConstant("c", e % 8, c.registers, ShaderConst::TYPE_STORED, 0, values.data());
      }
      RefPtr<Node> root(new Node());
      for (int m = 0; m < meshes; ++m) {
        RefPtr<TriMesh> mesh = Triangle();
        mesh->SetVertexShader(program);
        mesh->SetVertexShaderConstants(constants);
        root->AttachChild(mesh);
      }
      auto budget = std::make_shared<SceneBudget>("constants.oxa");
      budget->SetFrameWorkLimit(kLimit);
      platform::DebugOutputCapture capture;
      DrawFrame(*root, budget);
      const std::size_t uploaded = static_cast<std::size_t>(gl.Count("ProgramLocalParameter4fv"));
      const std::size_t wanted = static_cast<std::size_t>(meshes) * entries * c.registers;
      largest_wanted = wanted;
      EXPECT_LE(budget->GetFrameWork(), kLimit);
      EXPECT_LE(uploaded * DrawWork::CONSTANT_REGISTER, kLimit);
      if (scale == 1) {
        EXPECT_EQ(wanted, uploaded) << "within the bound every constant is uploaded";
        EXPECT_EQ(static_cast<int>(meshes), gl.Count("DrawElements"));
      }
      EXPECT_EQ(budget->IsFrameSpent(), capture.text().find("Scene 'constants.oxa'") != std::string::npos);
    }
    EXPECT_GT(largest_wanted, 4 * kLimit) << "the largest scene uploads far past the bound";
  }
}

// A mesh whose indices do not fit its vertices draws nothing and uploads
// nothing: its constants follow the index check.
TEST_F(DrawWorkTest, AMeshThatCannotDrawUploadsNoConstants) {
  RefPtr<TriMesh> mesh = Triangle();
  (*mesh->GetIndices())[2] = 3;  // past the three vertices
  RefPtr<VertexShader> program(new VertexShader());
  program->SetProgram(0, "!!ARBvp1.0\nEND\n", 9);
  RefPtr<ShaderConstants> constants(new ShaderConstants());
  const float values[4] = {1, 2, 3, 4};
  constants->AddConstant("c", 0, 1, ShaderConst::TYPE_STORED, 0, values);
  mesh->SetVertexShader(program);
  mesh->SetVertexShaderConstants(constants);
  RefPtr<Node> root(new Node());
  root->AttachChild(mesh);
  auto budget = std::make_shared<SceneBudget>("constants.oxa");
  DrawFrame(*root, budget);
  EXPECT_EQ(0, gl.Count("DrawElements"));
  EXPECT_EQ(0, gl.Count("ProgramLocalParameter4fv"));
  EXPECT_TRUE(gl.Has("BindProgram", {GL_VERTEX_PROGRAM_ARB})) << "the program is bound as before";
}

// The reviewers' stream: the show's forge scene with 512 meshes sharing one
// list of 16,384 constants. One frame stays within the bound and uploads what
// the bound pays for.
TEST_F(DrawWorkTest, StreamOfSharedConstantsDrawsOneFrameWithinTheBound) {
  std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/frame_constant_refs", std::ios::binary);
  ASSERT_TRUE(file.good());
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto budget = std::make_shared<SceneBudget>("frame_constant_refs.oxa");
  std::vector<RefPtr<Object>> tops;
  {
    const ScopedSceneBudget scope(budget);
    tops = LoadTopLevelAsAPlayer(data.data(), data.size());
  }
  ASSERT_FALSE(tops.empty());
  platform::DebugOutputCapture capture;
  budget->BeginFrame();
  std::size_t uploaded = 0;
  for (const RefPtr<Object>& top : tops) {
    Spatial* root = top->CastTo<Spatial>();
    if (root == nullptr) continue;
    root->ResolveRenderStates(nullptr);
    root->UpdateWorldState(0.5f);
    root->ComputeWorldBound();
    const ScopedSceneBudget scope(budget);
    gl.calls.clear();
    const ScopedPlayerContext scoped(&context);
    root->Draw(renderer);
    uploaded += static_cast<std::size_t>(gl.Count("ProgramLocalParameter4fv"));
  }
  EXPECT_GT(uploaded, 0u);
  EXPECT_LE(uploaded * DrawWork::CONSTANT_REGISTER, SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
  EXPECT_LE(budget->GetFrameWork(), SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
  EXPECT_NE(capture.text().find("Scene 'frame_constant_refs.oxa'"), std::string::npos) << capture.text();
}

// The reviewers' streams whose effects look their controllers up at every
// draw and trail step: 740 meshes naming one trail of 256 steps whose chain
// holds 4,000 keyless controllers, and 110 meshes naming a chain of 256
// one-flare streams that share a chain of 3,800. One frame, updates and draw
// in one pass, stays within the bound and still draws.
TEST_F(DrawWorkTest, StreamsOfEffectLookUpsDrawOneFrameWithinTheBound) {
  for (const char* name : {"frame_trail_emitter_walks", "frame_stream_flare_walks"}) {
    SCOPED_TRACE(name);
    std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto budget = std::make_shared<SceneBudget>(std::string(name) + ".oxa");
    const ScopedSceneBudget scope(budget);
    const std::vector<RefPtr<Object>> tops = LoadTopLevelAsAPlayer(data.data(), data.size());
    ASSERT_FALSE(tops.empty());
    platform::DebugOutputCapture capture;
    budget->BeginFrame();
    gl.calls.clear();
    for (const RefPtr<Object>& top : tops) {
      Spatial* root = top->CastTo<Spatial>();
      if (root == nullptr) continue;
      const ScopedPlayerContext pass(&context);
      PlayerUpdatePasses(*root, 0.5f);
      root->Draw(renderer);
    }
    EXPECT_GT(gl.Count("Begin"), 0) << "flares or trails drawn";
    EXPECT_LE(budget->GetFrameWork(), SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
  }
}

}  // namespace
