// What each step a draw walk pays for costs on the GL at hand, per step (the
// DrawWork weights): entering a node, issuing a mesh's draw, applying states,
// lights and texture units, and uploading shader constants. Compare with the
// fill's unit, 1/8,192 of the viewport (BM_FillUnit).
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/foundation/camera.h"
#include "engine/foundation/fog_state.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/spot_light.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"
#include "engine/render/shader_constants.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/render/vertex_shader.h"
#include "engine/startup/engine_startup.h"
#include "tests/device_opengl/gl_test_fixture.h"
#include "tests/engine/support/gl_image.h"

namespace {

constexpr int kSteps = 4096;
constexpr int kSide = 256;  // the viewport's side in pixels
constexpr float kPixel = 2.0f / kSide;

struct Gl {
  gltest::DevicePtr device;
  RefPtr<VeldOGLRenderer> renderer_ref = new VeldOGLRenderer();
  VeldOGLRenderer& renderer = *renderer_ref;
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
  RefPtr<Camera> camera = new Camera();

  Gl() {
    StartEngine();
    device = gltest::make_device(kSide, kSide);
    renderer.ScanCapabilities();
    renderer.ApplyDefaultStates();
    renderer.EnableVertexArray();
    renderer.SetCamera(camera);
  }
};

Gl& Shared() {
  static Gl gl;
  return gl;
}

// A right triangle from the corner (-1, -1) of the view with legs of that
// length (2 covers half the view).
RefPtr<TriMesh> Triangle(float side) {
  RefPtr<SmartVector3fDataContainer> v(new SmartVector3fDataContainer(3));
  (*v)[0] = Vector3(-1.0f, -1.0f, 0.0f);
  (*v)[1] = Vector3(side - 1.0f, -1.0f, 0.0f);
  (*v)[2] = Vector3(-1.0f, side - 1.0f, 0.0f);
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3));
  for (int k = 0; k < 3; ++k) (*indices)[k] = k;
  RefPtr<TriMesh> mesh(new TriMesh(3, v, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 1, indices, nullptr));
  mesh->identity_model = true;
  mesh->AttachEffect(new EffectModel());
  return mesh;
}

template <class Step>
void Run(benchmark::State& state, int steps, Step step) {
  Gl& gl = Shared();
  const ScopedPlayerContext scoped(&gl.context);
  // Once untimed: the GL builds its programs for the states in use.
  for (int i = 0; i < steps; ++i) step(gl.renderer);
  glFinish();
  for (auto _ : state) {
    for (int i = 0; i < steps; ++i) step(gl.renderer);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * steps);
}

// Nodes entered: empty children of one node.
void BM_NodeEntry(benchmark::State& state) {
  RefPtr<Node> root(new Node());
  for (int i = 0; i < kSteps; ++i) root->AttachChild(new Node());
  root->UpdateWorldState(0.0f);
  Run(state, 1, [&root](Renderer& r) { root->Draw(r); });
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_NodeEntry);

// A one-pixel triangle's whole draw: matrix, arrays, indices, draw call.
void BM_DrawCall(benchmark::State& state) {
  RefPtr<TriMesh> mesh = Triangle(kPixel);
  Run(state, kSteps, [&mesh](VeldOGLRenderer& r) { r.DrawTriMesh(mesh); });
}
BENCHMARK(BM_DrawCall);

// The fill's unit, 1/8,192 of the viewport: half the view, drawn over and over.
void BM_FillUnit(benchmark::State& state) {
  RefPtr<TriMesh> mesh = Triangle(2.0f);
  Run(state, 64, [&mesh](VeldOGLRenderer& r) { r.DrawTriMesh(mesh); });
  state.SetItemsProcessed(state.iterations() * 64 * 4096);
}
BENCHMARK(BM_FillUnit);

// The 14 default states applied before each one-pixel draw; minus BM_DrawCall, 14 states.
void BM_DefaultStatesAndDraw(benchmark::State& state) {
  RefPtr<TriMesh> mesh = Triangle(kPixel);
  mesh->ResolveRenderStates(nullptr);
  Run(state, kSteps, [&mesh](VeldOGLRenderer& r) {
    r.ApplyStates(mesh->GetStates());
    r.DrawTriMesh(mesh);
  });
}
BENCHMARK(BM_DefaultStatesAndDraw);

// Eight spot lights, a material and fog applied before each draw; minus
// BM_DefaultStatesAndDraw, 8 lights.
void BM_LightsAndDraw(benchmark::State& state) {
  RefPtr<TriMesh> mesh = Triangle(kPixel);
  RefPtr<LightState> lights(new LightState());
  for (int i = 0; i < LightState::MAX_LIGHTS; ++i) {
    RefPtr<SpotLight> spot(new SpotLight());
    spot->angle = 30.0f;
    spot->location = Vector3(0.0f, 0.0f, 1.0f + static_cast<float>(i));
    lights->AttachLight(spot);
  }
  mesh->SetRenderState(lights);
  RefPtr<FogState> fog(new FogState());
  fog->enabled = true;
  mesh->SetRenderState(fog);
  mesh->SetRenderState(new MaterialState());
  mesh->ResolveRenderStates(nullptr);
  Run(state, kSteps, [&mesh](VeldOGLRenderer& r) {
    r.ApplyStates(mesh->GetStates());
    r.DrawTriMesh(mesh);
  });
}
BENCHMARK(BM_LightsAndDraw);

// state.range(0) textured units applied before each draw; minus
// BM_DefaultStatesAndDraw, that many units.
void BM_TexturesAndDraw(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  RefPtr<TriMesh> mesh = Triangle(kPixel);
  GLuint names[TextureState::MAX_TEXTURES] = {};
  glGenTextures(TextureState::MAX_TEXTURES, names);
  const unsigned char texel[4] = {255, 255, 255, 255};
  RefPtr<TextureState> textures(new TextureState());
  for (int u = 0; u < units; ++u) {
    glBindTexture(GL_TEXTURE_2D, names[u]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    RefPtr<Texture> texture(new Texture());
    texture->SetImage(new GlImage(names[u]));
    textures->SetTexture(u, texture);
  }
  mesh->SetRenderState(textures);
  mesh->ResolveRenderStates(nullptr);
  Run(state, kSteps, [&mesh](VeldOGLRenderer& r) {
    r.ApplyStates(mesh->GetStates());
    r.DrawTriMesh(mesh);
  });
  Shared().renderer.ApplyDefaultStates();
  glDeleteTextures(TextureState::MAX_TEXTURES, names);
}
BENCHMARK(BM_TexturesAndDraw)->Arg(1)->Arg(4);

// One draw under a vertex program whose constants list has state.range(0)
// entries of state.range(1) stored registers each; per register uploaded.
void BM_ConstantsAndDraw(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const int registers = static_cast<int>(state.range(1));
  RefPtr<TriMesh> mesh = Triangle(kPixel);
  RefPtr<VertexShader> program(new VertexShader());
  program->SetProgram(0, kMvpColourVertexProgram, 9);
  RefPtr<ShaderConstants> constants(new ShaderConstants());
  const std::vector<float> values(4 * static_cast<std::size_t>(registers), 0.5f);
  for (int i = 0; i < entries; ++i) {
    constants->AddConstant("c", 0, registers, ShaderConst::TYPE_STORED, 0, values.data());
  }
  mesh->SetVertexShader(program);
  mesh->SetVertexShaderConstants(constants);
  mesh->ResolveRenderStates(nullptr);
  Gl& gl = Shared();
  gl.renderer.SetVertexShader(program);
  Run(state, 64, [&mesh](VeldOGLRenderer& r) { r.DrawTriMesh(mesh); });
  gl.renderer.SetVertexShader(nullptr);
  state.SetItemsProcessed(state.iterations() * 64 * entries * registers);
}
BENCHMARK(BM_ConstantsAndDraw)->Args({1024, 1})->Args({1, 1024})->Args({1, 1});

}  // namespace

BENCHMARK_MAIN();
