#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/animation/keyframe_controller.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"

namespace {

// 100,000 nodes: a root, 316 inner nodes and 316 leaves under each; every leaf
// moved by a keyframe controller, which reaches its node through its
// controlled-object link at each update.
struct AnimatedScene {
  static constexpr int kFanOut = 316;
  RefPtr<Node> root;
  int nodes = 0;

  AnimatedScene() {
    StartEngine();
    root = new Node(kFanOut, 1);
    nodes = 1;
    for (int i = 0; i < kFanOut; ++i) {
      RefPtr<Node> inner(new Node(kFanOut, 1));
      root->SetChild(i, inner);
      ++nodes;
      for (int j = 0; j < kFanOut; ++j) {
        RefPtr<Node> leaf(new Node(0, 1));
        RefPtr<KeyframeController> keys(new KeyframeController());
        keys->SetTranslateKeys({0.0f, 1.0f}, {Vector3(0, 0, 0), Vector3(static_cast<float>(j), 1, 0)});
        keys->SetMaxTime(1.0f);
        leaf->AttachController(keys);
        inner->SetChild(j, leaf);
        ++nodes;
      }
    }
  }
};

void BM_ControlledUpdateWorldState(benchmark::State& state) {
  AnimatedScene scene;
  float t = 0.0f;
  for (auto _ : state) {
    t = t < 1.0f ? t + 0.01f : 0.0f;
    scene.root->UpdateWorldState(t);
    benchmark::ClobberMemory();
  }
  state.counters["time_per_node"] = benchmark::Counter(
      static_cast<double>(scene.nodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ControlledUpdateWorldState)->Unit(benchmark::kMillisecond);

// One frame's update passes, inside a player's pass, of the found streams
// whose references reach one point controller many times: 0 a render state
// named 16,384 times, 1 the chains of 2,048 nodes. Each stored point moves once.
void BM_SharedControllerFrame(benchmark::State& state) {
  StartEngine();
  const char* const names[] = {"frame_render_state_refs", "frame_shared_chains"};
  std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + names[state.range(0)], std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Stream stream;
  stream.LoadFromMemory(0, static_cast<int>(data.size()), data.data());
  Spatial* root = stream.GetTopLevelCount() > 0 ? stream.GetTopLevel(0)->CastTo<Spatial>() : nullptr;
  if (root == nullptr) {
    state.SkipWithError("the stream does not load");
    return;
  }
  PlayerContext record(PlayerContext::CONTEXT_RENDER);
  float t = 0.0f;
  for (auto _ : state) {
    const ScopedPlayerContext pushed(&record);
    t = t < 1.0f ? t + 0.01f : 0.0f;
    root->ResolveRenderStates(nullptr);
    root->UpdatePreprocessControllers(t);
    root->UpdateWorldState(t);
    root->ComputeWorldBound();
    root->UpdatePostprocessControllers(t);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SharedControllerFrame)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
