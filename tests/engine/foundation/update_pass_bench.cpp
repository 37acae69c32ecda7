#include <benchmark/benchmark.h>

#include <vector>

#include "engine/foundation/cull_state.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/node.h"
#include "engine/foundation/point_light.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/startup/engine_startup.h"

namespace {

// A scene of 100,000 nodes: a root, 316 inner nodes and 316 leaf meshes under
// each (sharing one small vertex container), with a few render states and one
// light on the way down.
struct BenchScene {
  static constexpr int kFanOut = 316;
  RefPtr<Node> root;
  int nodes = 0;

  explicit BenchScene(bool with_light) {
    StartEngine();
    RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(3));
    (*vertices)[0] = Vector3(0, 0, 0);
    (*vertices)[1] = Vector3(1, 0, 0);
    (*vertices)[2] = Vector3(0, 1, 0);
    RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3));
    root = new Node(kFanOut, 1);
    root->SetRenderState(new CullState());
    if (with_light) {
      RefPtr<LightState> lights(new LightState());
      lights->AttachLight(new PointLight());
      root->SetRenderState(lights);
    }
    nodes = 1;
    for (int i = 0; i < kFanOut; ++i) {
      RefPtr<Node> inner(new Node(kFanOut, 1));
      inner->local_translate = Vector3(static_cast<float>(i), 0, 0);
      if (i % 4 == 0) inner->SetRenderState(new MaterialState());
      root->SetChild(i, inner);
      ++nodes;
      for (int j = 0; j < kFanOut; ++j) {
        RefPtr<TriMesh> leaf(new TriMesh(3, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, 1, indices, nullptr));
        leaf->local_translate = Vector3(0, static_cast<float>(j), 0);
        inner->SetChild(j, leaf);
        ++nodes;
      }
    }
  }
};

void SetPerNode(benchmark::State& state, int nodes) {
  state.counters["time_per_node"] = benchmark::Counter(
      static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ResolveRenderStates(benchmark::State& state) {
  BenchScene scene(state.range(0) != 0);
  for (auto _ : state) scene.root->ResolveRenderStates(nullptr);
  SetPerNode(state, scene.nodes);
}
BENCHMARK(BM_ResolveRenderStates)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UpdateWorldStateAndBound(benchmark::State& state) {
  BenchScene scene(false);
  float t = 0.0f;
  for (auto _ : state) {
    scene.root->UpdateWorldState(t);
    scene.root->ComputeWorldBound();
    t += 0.01f;
  }
  SetPerNode(state, scene.nodes);
}
BENCHMARK(BM_UpdateWorldStateAndBound)->Unit(benchmark::kMillisecond);

void BM_WholeFrameUpdate(benchmark::State& state) {
  BenchScene scene(true);
  float t = 0.0f;
  for (auto _ : state) {
    scene.root->ResolveRenderStates(nullptr);
    scene.root->UpdatePreprocessControllers(t);
    scene.root->UpdateWorldState(t);
    scene.root->ComputeWorldBound();
    scene.root->UpdatePostprocessControllers(t);
    t += 0.01f;
  }
  SetPerNode(state, scene.nodes);
}
BENCHMARK(BM_WholeFrameUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
