// Loads a scene stream and runs what a player does with it: inside a pushed
// player context, the update passes, the update of every camera it could
// choose, a draw through a recording renderer, picking and the normal
// rebuilds. Nothing may read past the loaded containers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/camera_node.h"
#include "engine/foundation/node.h"
#include "engine/foundation/pick_record.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/polyline.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/stream.h"
#include "engine/render/render_registry.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/recording_gl.h"

namespace {

// The cameras a player offers: those of the camera nodes below the root, depth first.
void CollectCameras(const Node& node, std::vector<RefPtr<Camera>>& cameras, int depth) {
  if (depth > Stream::MAX_LINK_DEPTH) return;
  for (int i = 0; i < node.GetQuantity(); ++i) {
    const RefPtr<Spatial> child = node.GetChild(i);
    if (!child) continue;
    if (const auto* camera_node = child->CastTo<CameraNode>()) {
      if (Camera* camera = camera_node->GetCamera()) cameras.emplace_back(camera);
    }
    if (const auto* inner = child->CastTo<Node>()) CollectCameras(*inner, cameras, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartEngine(), true);
  (void)started;
  if (size > (1u << 20)) return 0;
  // The scene's budget bounds its load and each frame, as in a player.
  const ScopedSceneBudget budget(std::make_shared<SceneBudget>("fuzz.oxa"));
  // Only what the top level holds outlives the stream, as in a player.
  const std::vector<RefPtr<Object>> tops = LoadTopLevelAsAPlayer(data, size);
  RecordingRenderer renderer;
  RefPtr<Camera> camera(new Camera());
  renderer.SetCamera(camera);
  for (const RefPtr<Object>& top : tops) {
    top->FindByName("?");
    Stream out;
    out.AddTopLevel(top);
    std::vector<uint8_t> saved;
    out.SaveToBuffer(saved);
    Spatial* root = top->CastTo<Spatial>();
    if (root == nullptr) continue;
    // A player pushes one record for each frame it renders of a scene: work
    // that belongs to one object runs once in it.
    PlayerContext record(PlayerContext::CONTEXT_RENDER);
    const ScopedPlayerContext pushed(&record);
    SceneBudget::Current()->BeginFrame();
    root->ResolveRenderStates(nullptr);
    root->UpdatePreprocessControllers(0.5f);
    root->UpdateWorldState(0.5f);
    root->ComputeWorldBound();
    root->UpdatePostprocessControllers(0.5f);
    if (const Node* node = root->CastTo<Node>()) {
      // A camera of the scene loads its projection and viewport into GL; a
      // recording facade stands in for the context.
      std::vector<RefPtr<Camera>> cameras;
      CollectCameras(*node, cameras, 0);
      RecordingGl gl;
      ScopedGlApi use(gl);
      for (const RefPtr<Camera>& c : cameras) c->Update(0.5f);
    }
    renderer.DrawScene(root);
    std::vector<PickRecord*> picks;
    root->Pick(Vector3(0, 0, 10), Vector3(0, 0, -1), picks);
    for (PickRecord* p : picks) delete p;
    if (TriMesh* mesh = root->CastTo<TriMesh>()) {
      mesh->PrepareNormalGroups();
      mesh->ComputeModelNormals();
      mesh->ComputeModelBound();
    }
    if (Polyline* line = root->CastTo<Polyline>()) line->ComputeModelNormals();
  }
  return 0;
}
