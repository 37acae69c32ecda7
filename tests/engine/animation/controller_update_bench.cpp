#include <benchmark/benchmark.h>

#include <vector>

#include "engine/animation/keyframe_controller.h"
#include "engine/foundation/node.h"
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

}  // namespace
