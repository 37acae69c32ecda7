// One frame, inside a player's pass, of the found streams whose effects look
// their controllers up again and again: 0 a trail of 256 steps that 740 meshes
// name, its chain 4,000 controllers long; 1 a chain of 256 one-flare streams
// that 110 meshes name, sharing one chain of 3,800 controllers. The update
// passes and the draw through the OpenGL renderer on a recording GL.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/camera.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/spatial.h"
#include "engine/render/render_registry.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/player_update_passes.h"
#include "tests/engine/support/recording_gl.h"

namespace {

void BM_EffectWalksFrame(benchmark::State& state) {
  StartEngine();
  const char* const names[] = {"frame_trail_emitter_walks", "frame_stream_flare_walks"};
  const std::string name = names[state.range(0)];
  std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto budget = std::make_shared<SceneBudget>(name + ".oxa");
  const ScopedSceneBudget scope(budget);
  const std::vector<RefPtr<Object>> tops = LoadTopLevelAsAPlayer(data.data(), data.size());
  Spatial* root = tops.empty() ? nullptr : tops[0]->CastTo<Spatial>();
  if (root == nullptr) {
    state.SkipWithError("the stream does not load");
    return;
  }
  RecordingGl gl;
  const ScopedGlApi use_gl(gl);
  RefPtr<VeldOGLRenderer> renderer(new VeldOGLRenderer());
  renderer->SetCamera(new Camera());
  PlayerContext context(PlayerContext::CONTEXT_RENDER);
  float t = 0.0f;
  for (auto _ : state) {
    t = t < 1.0f ? t + 0.01f : 0.0f;
    gl.calls.clear();
    budget->BeginFrame();
    const ScopedPlayerContext pushed(&context);
    PlayerUpdatePasses(*root, t);
    root->Draw(*renderer);
    benchmark::ClobberMemory();
  }
  renderer->SetCamera(nullptr);
}
BENCHMARK(BM_EffectWalksFrame)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
