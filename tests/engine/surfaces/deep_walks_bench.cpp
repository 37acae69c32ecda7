// One frame of scenes whose every portal path walks the deepest room's
// contents again (3^23 paths through 24 rooms, three doors from each to the
// next), and the load of a stream whose node 1,000 levels deep names one
// child 851,968 times. The frames stop at the frame bound.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/camera_node.h"
#include "engine/foundation/dlod_node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_budget.h"
#include "engine/surfaces/portals/convex_region.h"
#include "engine/surfaces/portals/convex_region_manager.h"
#include "engine/surfaces/portals/portal.h"
#include "platform/debug_output.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/scene_probes.h"

namespace {

const char* const kStreams[] = {"frame_portal_null_slots", "frame_portal_billboard_updates"};

std::vector<uint8_t> ReadCorpus(const char* name) {
  std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Updates and draws one frame as a player does, in a pass of its own.
void PlayFrame(Node& root, RecordingRenderer& renderer, SceneBudget& budget) {
  static PlayerContext context{PlayerContext::CONTEXT_RENDER};
  const ScopedPlayerContext pass(&context);
  budget.BeginFrame();
  root.UpdateWorldState(0.5f);
  root.ComputeWorldBound();
  renderer.calls.clear();
  renderer.DrawScene(&root);
}

void BM_FrameOfFoundStream(benchmark::State& state) {
  StartEngine();
  const char* name = kStreams[state.range(0)];
  const std::vector<uint8_t> data = ReadCorpus(name);
  auto budget = std::make_shared<SceneBudget>(name);
  std::vector<RefPtr<Object>> tops;
  {
    const ScopedSceneBudget scope(budget);
    tops = LoadTopLevelAsAPlayer(data.data(), data.size());
  }
  Node* root = tops.empty() ? nullptr : tops[0]->CastTo<Node>();
  RefPtr<Camera> eye = root != nullptr ? FirstCamera(*root) : nullptr;
  if (!eye) {
    state.SkipWithError("no scene with a camera");
    return;
  }
  eye->Update(0.5f);
  RecordingRenderer renderer;
  renderer.SetCamera(eye);
  platform::DebugOutputCapture capture;
  const ScopedSceneBudget scope(budget);
  for (auto _ : state) PlayFrame(*root, renderer, *budget);
  state.SetLabel(name);
}
BENCHMARK(BM_FrameOfFoundStream)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// The doorway between rooms, wound for an eye on the positive x side.
std::vector<Vector3> Doorway() {
  return {{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}};
}

RefPtr<Node> ChainOfPathsTo(Spatial* contents) {
  std::vector<RefPtr<ConvexRegion>> chain;
  for (int i = 0; i < 24; ++i) {
    std::vector<RefPtr<Portal>> doors;
    for (int k = 0; !chain.empty() && k < 3; ++k) doors.push_back(new Portal(Doorway(), chain.front(), true));
    chain.insert(chain.begin(), new ConvexRegion(doors, chain.empty() ? contents : nullptr));
  }
  RefPtr<Node> root(new Node(24, 1));
  for (const RefPtr<ConvexRegion>& region : chain) root->AttachChild(region);
  return root;
}

// A level-of-detail node of 5,000 hidden children whose ranges choose none.
RefPtr<Spatial> LevelOfDetailChoosingNone() {
  constexpr int kChildren = 5000;
  RefPtr<DlodNode> lod(new DlodNode(kChildren, 1));
  for (int i = 0; i < kChildren; ++i) {
    RefPtr<Node> child(new Node(0, 1));
    child->visible = false;
    lod->SetChild(i, child);
    lod->SetModelDistance(i, 0, 0);
  }
  return lod;
}

// A region manager whose tree descends 950 levels on the eye's side to a region.
RefPtr<Spatial> DeepRegionTree() {
  RefPtr<ConvexRegionManager> manager(new ConvexRegionManager());
  manager->model_plane = Plane(Vector3(1, 0, 0), 0.0f);
  BspNode* level = manager;
  for (int i = 1; i < 950; ++i) {
    RefPtr<BspNode> next(new BspNode());
    next->model_plane = Plane(Vector3(1, 0, 0), 0.0f);
    level->SetPositiveChild(next);
    level = next;
  }
  level->SetPositiveChild(new ConvexRegion({}, nullptr));
  return manager;
}

void BM_FrameOfDeepRoom(benchmark::State& state) {
  StartEngine();
  const bool lod = state.range(0) == 0;
  RefPtr<Node> root = ChainOfPathsTo(lod ? LevelOfDetailChoosingNone() : DeepRegionTree());
  RefPtr<Camera> eye(new Camera());
  eye->SetFrustum(90.0f, 1.0f, 1.0f, 100.0f);
  eye->SetFrame(Vector3(5, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(-1, 0, 0));
  RecordingRenderer renderer;
  renderer.SetCamera(eye);
  auto budget = std::make_shared<SceneBudget>("deep.oxa");
  platform::DebugOutputCapture capture;
  const ScopedSceneBudget scope(budget);
  for (auto _ : state) PlayFrame(*root, renderer, *budget);
  state.SetLabel(lod ? "level-of-detail node choosing none" : "region tree 950 levels deep");
}
BENCHMARK(BM_FrameOfDeepRoom)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_LoadDeepChildLinks(benchmark::State& state) {
  StartEngine();
  const std::vector<uint8_t> data = ReadCorpus("load_deep_child_links");
  for (auto _ : state) {
    std::vector<RefPtr<Object>> tops = LoadTopLevelAsAPlayer(data.data(), data.size());
    benchmark::DoNotOptimize(tops.data());
  }
}
BENCHMARK(BM_LoadDeepChildLinks)->Unit(benchmark::kMillisecond);

}  // namespace
