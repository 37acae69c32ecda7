// What a scene makes the GL driver build (the programs it compiles and the
// code for each new combination of programs and states its draws use) is
// charged to the scene's memory and paid in its frame before it is built:
// builds past the scene's memory are left out, with one line naming the
// scene; builds past a frame's bound wait for later frames; the charges go
// back when the programs are released.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "engine/foundation/alpha_state.h"
#include "engine/foundation/blending_state.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/point_light.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/spot_light.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/driver_cost.h"
#include "engine/render/effect_model.h"
#include "engine/render/pixel_shader.h"
#include "engine/render/render_registry.h"
#include "engine/render/state_combinations.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/startup/engine_startup.h"
#include "platform/debug_output.h"
#include "tests/engine/support/recording_gl.h"
#include "tests/support/count_lines.h"

namespace {

constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

// A one-triangle mesh with an EffectModel, under a fragment program of its own when asked.
RefPtr<TriMesh> Triangle(bool program = false) {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(3));
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3));
  for (int i = 0; i < 3; ++i) (*indices)[i] = i;
  RefPtr<TriMesh> mesh(new TriMesh(3, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 1, indices, nullptr));
  mesh->AttachEffect(new EffectModel());
  if (program) {
    RefPtr<PixelShader> shader(new PixelShader());
    shader->SetProgram(0, "!!ARBfp1.0\nEND\n", 10);
    mesh->SetPixelShader(shader);
  }
  return mesh;
}

// A plain mesh first, then that many meshes with programs of their own.
RefPtr<Node> ProgramScene(int programs) {
  RefPtr<Node> root(new Node());
  root->AttachChild(Triangle());
  for (int i = 0; i < programs; ++i) root->AttachChild(Triangle(true));
  return root;
}

// Meshes under distinct combinations of blending and alpha test (210 x 8 of them).
RefPtr<Node> CombinationScene(int meshes, int first = 0) {
  RefPtr<Node> root(new Node());
  for (int i = first; i < first + meshes; ++i) {
    RefPtr<TriMesh> mesh = Triangle();
    RefPtr<BlendingState> blending(new BlendingState());
    blending->enabled = true;
    blending->source_function = i % 15;
    blending->destination_function = (i / 15) % 14;
    mesh->SetRenderState(blending);
    RefPtr<AlphaState> alpha(new AlphaState());
    alpha->test_enabled = true;
    alpha->test_function = (i / 210) % 8;
    mesh->SetRenderState(alpha);
    root->AttachChild(mesh);
  }
  return root;
}

class DriverBuildsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override {
    gl.version = "2.1.0";
    gl.extensions = "GL_ARB_vertex_program GL_ARB_fragment_program";
    renderer.ScanCapabilities();
    renderer.SetCamera(camera);
  }
  void TearDown() override { renderer.SetCamera(nullptr); }

  // A budget of the scene file with those limits.
  static std::shared_ptr<SceneBudget> Budget(const char* file, std::size_t bytes, std::size_t work) {
    auto budget = std::make_shared<SceneBudget>(file);
    budget->SetByteLimit(bytes);
    budget->SetFrameWorkLimit(work);
    return budget;
  }

  // One frame of the scene under the budget, its GL calls recorded.
  void DrawFrame(Spatial& root, const std::shared_ptr<SceneBudget>& budget) {
    root.ResolveRenderStates(nullptr);
    root.UpdateWorldState(0.0f);
    root.ComputeWorldBound();
    const ScopedSceneBudget scope(budget);
    budget->BeginFrame();
    renderer.BeginScene();
    gl.calls.clear();
    const ScopedPlayerContext scoped(&context);
    root.Draw(renderer);
  }

  RecordingGl gl;
  ScopedGlApi use_gl{gl};
  RefPtr<VeldOGLRenderer> renderer_ref = new VeldOGLRenderer();
  VeldOGLRenderer& renderer = *renderer_ref;
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
  RefPtr<Camera> camera = new Camera();
};

// Only the programs the scene's memory holds are compiled; the others' meshes
// draw without them (as under a program GL refuses). Released, the programs
// give their memory back.
TEST_F(DriverBuildsTest, ProgramsStopWhereTheScenesMemoryDoes) {
  constexpr int kPrograms = 12;
  constexpr int kFitting = 5;
  const std::size_t limit = DriverCost::COMBINATION_BYTES +
                            kFitting * (DriverCost::PROGRAM_BYTES + DriverCost::PROGRAM_DRAW_BYTES) +
                            DriverCost::PROGRAM_BYTES / 2;
  const auto budget = Budget("programs.oxa", limit, kUnbounded);
  RefPtr<Node> root = ProgramScene(kPrograms);
  platform::DebugOutputCapture capture;
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    DrawFrame(*root, budget);
    EXPECT_EQ(frame == 0 ? kFitting : 0, gl.Count("ProgramString"));
    EXPECT_EQ(kPrograms + 1, gl.Count("DrawElements")) << "every mesh draws";
    EXPECT_LE(budget->GetBytesInUse(), limit);
  }
  int compiled = 0;
  for (int i = 0; i < root->GetQuantity(); ++i) {
    const auto* mesh = root->GetChild(i)->CastTo<TriMesh>();
    const auto* shader = mesh->GetPixelShader() != nullptr ? mesh->GetPixelShader()->CastTo<Shader>() : nullptr;
    compiled += shader != nullptr && shader->renderer_data[0] != 0 ? 1 : 0;
  }
  EXPECT_EQ(kFitting, compiled);
  EXPECT_EQ(1, CountLines(capture.text(), "Scene 'programs.oxa'")) << capture.text();

  root = nullptr;
  EXPECT_EQ(DriverCost::COMBINATION_BYTES, budget->GetBytesInUse()) << "the plain mesh's combination stays known";
}

// A frame compiles the programs it can pay for; the next frame goes on with
// the others, and none is compiled twice.
TEST_F(DriverBuildsTest, CompilesArePaidInTheFrame) {
  constexpr int kPrograms = 16;
  const std::size_t limit = 4 * (DriverCost::PROGRAM_WORK + DriverCost::PROGRAM_DRAW_WORK);
  const auto budget = Budget("compiles.oxa", SceneBudget::DEFAULT_BYTE_LIMIT, limit);
  RefPtr<Node> root = ProgramScene(kPrograms);
  platform::DebugOutputCapture quiet;
  int compiled = 0;
  int frames = 0;
  while (compiled < kPrograms && frames < kPrograms) {
    SCOPED_TRACE(frames);
    DrawFrame(*root, budget);
    ++frames;
    const int now = gl.Count("ProgramString");
    EXPECT_GT(now, 0) << "each frame goes on";
    EXPECT_LT(now, kPrograms / 2);
    EXPECT_LE(budget->GetFrameWork(), limit);
    compiled += now;
  }
  EXPECT_EQ(kPrograms, compiled);
  EXPECT_GT(frames, 2);
  DrawFrame(*root, budget);
  EXPECT_EQ(0, gl.Count("ProgramString"));
  EXPECT_EQ(kPrograms + 1, gl.Count("DrawElements"));
}

// A new combination of states is paid once, before its first draw, and
// charged to the scene at its measured memory, lights included.
TEST_F(DriverBuildsTest, ANewStateCombinationIsPaidOnce) {
  RefPtr<Node> root(new Node());
  RefPtr<LightState> lights(new LightState());
  lights->AttachLight(new DirectionalLight());
  lights->AttachLight(new SpotLight());
  root->SetRenderState(lights);
  root->AttachChild(Triangle());
  const auto budget = Budget("lights.oxa", SceneBudget::DEFAULT_BYTE_LIMIT, kUnbounded - 1);
  DrawFrame(*root, budget);
  const std::size_t first = budget->GetFrameWork();
  DrawFrame(*root, budget);
  EXPECT_EQ(first - budget->GetFrameWork(), DriverCost::COMBINATION_WORK + 2 * DriverCost::LIGHT_WORK);
  EXPECT_EQ(budget->GetBytesInUse(), DriverCost::COMBINATION_BYTES + 2 * DriverCost::LIGHT_BYTES);
  EXPECT_EQ(1u, renderer.GetStateCombinationCount());
}

// Combinations past the scene's memory are not drawn; those past what the
// driver keeps are not drawn in a frame that draws all those it keeps, and
// take the places of older ones in later frames.
TEST_F(DriverBuildsTest, CombinationsStopAtTheScenesMemoryAndWhatTheDriverKeeps) {
  {
    constexpr int kFitting = 7;
    const auto budget = Budget("states.oxa", kFitting * DriverCost::COMBINATION_BYTES, kUnbounded);
    RefPtr<Node> root = CombinationScene(20);
    platform::DebugOutputCapture capture;
    DrawFrame(*root, budget);
    EXPECT_EQ(kFitting, gl.Count("DrawElements"));
    EXPECT_EQ(1, CountLines(capture.text(), "Scene 'states.oxa'")) << capture.text();
  }
  constexpr int kKept = static_cast<int>(StateCombinations::CAPACITY);
  const auto budget = Budget("many.oxa", SceneBudget::DEFAULT_BYTE_LIMIT, kUnbounded);
  RefPtr<Node> many = CombinationScene(kKept + 40, 100);
  platform::DebugOutputCapture capture;
  for (int frame = 0; frame < 2; ++frame) {
    DrawFrame(*many, budget);
    EXPECT_EQ(kKept, gl.Count("DrawElements")) << frame;
  }
  EXPECT_EQ(1, CountLines(capture.text(), "Scene 'many.oxa'")) << capture.text();
  RefPtr<Node> later = CombinationScene(10, 1000);
  DrawFrame(*later, budget);
  EXPECT_EQ(10, gl.Count("DrawElements"));
  EXPECT_EQ(StateCombinations::CAPACITY, renderer.GetStateCombinationCount());
  EXPECT_LE(budget->GetBytesInUse(), StateCombinations::CAPACITY * DriverCost::COMBINATION_BYTES);
}

}  // namespace
