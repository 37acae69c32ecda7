/*
 * Times the drawing of 10,000 one-triangle meshes on a GL device, once through
 * VeldOGLRenderer::DrawTriMesh and once as a plain loop of GL calls over the same vertex and index
 * data. The three benchmarks share one Scene, built before the timed loop of whichever runs first.
 * Both ways of drawing end in glFinish, so a measured pass includes the work GL had queued and
 * leaves none of it to the next pass.
 */
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/startup/engine_startup.h"
#include "tests/device_opengl/gl_test_fixture.h"

namespace {

constexpr int kMeshes = 10000;

// 10,000 one-triangle meshes, a device and the player's renderer.
struct Scene {
  // Members are destroyed in reverse order, so the device, declared first, outlives the renderer
  // and the meshes.
  gltest::DevicePtr device;
  RefPtr<VeldOGLRenderer> renderer_ref = new VeldOGLRenderer();
  VeldOGLRenderer& renderer = *renderer_ref;
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
  std::vector<RefPtr<TriMesh>> meshes;

  Scene() {
    StartEngine();
    device = gltest::make_device(64, 64);
    renderer.ScanCapabilities();
    renderer.ApplyDefaultStates();
    renderer.EnableVertexArray();
    for (int i = 0; i < kMeshes; ++i) {
      RefPtr<SmartVector3fDataContainer> v(new SmartVector3fDataContainer(3));
      // A grid of 100 by 100 cells, each 0.02 wide like the triangle's legs, so the triangles do
      // not overlap. Mesh 250 is column 50 of row 2 and starts at x = 0, y = -0.96.
      const float x = -1.0f + 2.0f * static_cast<float>(i % 100) / 100.0f;
      const float y = -1.0f + 2.0f * static_cast<float>(i / 100) / 100.0f;
      (*v)[0] = Vector3(x, y, 0.0f);
      (*v)[1] = Vector3(x + 0.02f, y, 0.0f);
      (*v)[2] = Vector3(x, y + 0.02f, 0.0f);
      RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3));
      for (int k = 0; k < 3; ++k) (*indices)[k] = k;
      RefPtr<TriMesh> mesh(new TriMesh(3, v, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, 1, indices, nullptr));
      mesh->AttachEffect(new EffectModel());
      meshes.push_back(mesh);
    }
  }

  void DrawThroughRenderer() {
    ScopedPlayerContext scoped(&context);
    for (const RefPtr<TriMesh>& mesh : meshes) renderer.DrawTriMesh(mesh);
    glFinish();
  }

  // The GL calls the renderer issues for these meshes, in a plain loop.
  void DrawPlain() {
    const int units = renderer.texture_unit_count;
    for (const RefPtr<TriMesh>& mesh : meshes) {
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      float m[16];
      for (int r = 0; r < 4; ++r) {
        // Swaps rows and columns, since glMultMatrixf reads columns first: the x translation at
        // index 3 of the engine's matrix moves to index 12.
        for (int c = 0; c < 4; ++c) m[4 * c + r] = mesh->world_matrix_with_offset.m[4 * r + c];
      }
      glMultMatrixf(m);
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, 0, mesh->GetVertices()->GetData());
      glDisableClientState(GL_NORMAL_ARRAY);
      glDisableClientState(GL_COLOR_ARRAY);
      glColor4f(1, 1, 1, 1);
      for (int u = 0; u < units; ++u) {
        if (units > 1) glClientActiveTextureARB(GL_TEXTURE0 + u);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      }
      if (units > 1) glClientActiveTextureARB(GL_TEXTURE0);
      glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, mesh->GetIndices()->GetData());
      // With a buffer bound, glVertexPointer would take the next mesh's address as an offset into
      // that buffer.
      glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
      glMatrixMode(GL_MODELVIEW);
      glPopMatrix();
    }
    glFinish();
  }
};

Scene& GetScene() {
  static Scene scene;
  return scene;
}

void BM_MeshesThroughRenderer(benchmark::State& state) {
  Scene& scene = GetScene();
  for (auto _ : state) scene.DrawThroughRenderer();
  state.SetItemsProcessed(state.iterations() * kMeshes);
}
BENCHMARK(BM_MeshesThroughRenderer)->Unit(benchmark::kMillisecond);

void BM_MeshesPlainLoop(benchmark::State& state) {
  Scene& scene = GetScene();
  for (auto _ : state) scene.DrawPlain();
  state.SetItemsProcessed(state.iterations() * kMeshes);
}
BENCHMARK(BM_MeshesPlainLoop)->Unit(benchmark::kMillisecond);

// Both, alternated, with the renderer's time over the plain loop's as "ratio"
// (the renderer's own cost should keep it within 1.2).
void BM_RendererOverPlainRatio(benchmark::State& state) {
  Scene& scene = GetScene();
  using Clock = std::chrono::steady_clock;
  double renderer_seconds = 0.0;
  double plain_seconds = 0.0;
  // Both ways run in each iteration, so a drift in machine speed falls on both sides of the ratio.
  // The time the benchmark itself reports is therefore the sum of the two.
  for (auto _ : state) {
    const Clock::time_point a = Clock::now();
    scene.DrawThroughRenderer();
    const Clock::time_point b = Clock::now();
    scene.DrawPlain();
    const Clock::time_point c = Clock::now();
    renderer_seconds += std::chrono::duration<double>(b - a).count();
    plain_seconds += std::chrono::duration<double>(c - b).count();
  }
  const double n = static_cast<double>(state.iterations());
  // Total seconds become milliseconds per iteration: 0.5 s over 100 iterations is 5 ms.
  state.counters["renderer_ms"] = 1000.0 * renderer_seconds / n;
  state.counters["plain_ms"] = 1000.0 * plain_seconds / n;
  state.counters["ratio"] = plain_seconds > 0.0 ? renderer_seconds / plain_seconds : 0.0;
}
BENCHMARK(BM_RendererOverPlainRatio)->Unit(benchmark::kMillisecond);

}  // namespace
