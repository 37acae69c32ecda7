#include "engine/render/effects/effect_billboard_with_trail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/billboard_node.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effects/emitter_offset.h"
#include "engine/render/render_registry.h"
#include "engine/startup/engine_startup.h"
#include "platform/random.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/recording_gl.h"

namespace {

constexpr float kPi = 3.14159265f;

void ExpectNear(const Vector3& got, const Vector3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-4);
  EXPECT_NEAR(got.y, want.y, 1e-4);
  EXPECT_NEAR(got.z, want.z, 1e-4);
}

Vector3 At(const Matrix4& m) {
  return Vector3(m(0, 3), m(1, 3), m(2, 3));
}

Vector3 VertexOf(const GlCall& call) {
  return Vector3(call.args[0], call.args[1], call.args[2]);
}

// Moves its spatial along x at a speed, counting its updates.
class MovingController : public SceneTestController {
 public:
  explicit MovingController(float units_per_second) : speed(units_per_second) {}
  bool Update(float time) override {
    SceneTestController::Update(time);
    if (Spatial* spatial = dynamic_cast<Spatial*>(GetObject())) spatial->local_translate = Vector3(speed * time, 0, 0);
    return true;
  }

  float speed;
};

RefPtr<TriMesh> OnePointMesh() {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(1));
  return RefPtr<TriMesh>(new TriMesh(1, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, 0, nullptr, nullptr));
}

TEST(EmitterOffsetTest, ShapesFollowThePhaseOrJumpAtWholePhases) {
  struct Case {
    int shape;
    Vector3 want;
  };
  for (const Case& c : {Case{1, Vector3(10, 0, 0)}, Case{2, Vector3(10, 0, 0)}, Case{3, Vector3(0, 10, 0)},
                        Case{4, Vector3(10, 0, 0)}, Case{5, Vector3(0, 10, 0)}, Case{6, Vector3(0, 0, 10)},
                        Case{0, Vector3(0, 0, 0)}, Case{14, Vector3(0, 0, 0)}, Case{-1, Vector3(0, 0, 0)}}) {
    ExpectNear(EmitterOffset(c.shape, kPi / 2, 10), c.want);
  }
  // Random shapes reseed with the whole phase: x is the second value drawn, y the first.
  platform::random_seed(3);
  const float first = 10 * (platform::random_next() / 32767.0f - 0.5f) * 2;
  const float second = 10 * (platform::random_next() / 32767.0f - 0.5f) * 2;
  ExpectNear(EmitterOffset(10, 3.9f, 10), Vector3(second, first, 0));
  EXPECT_EQ(EmitterOffset(7, 3.1f, 10).x, EmitterOffset(7, 3.8f, 10).x);
  EXPECT_NE(EmitterOffset(7, 3.8f, 10).x, EmitterOffset(7, 4.1f, 10).x);
  EXPECT_EQ(EmitterOffset(7, 1e30f, 10).x, EmitterOffset(7, 1e31f, 10).x);  // huge phases clamp
}

class EffectBillboardWithTrailTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  void SetUp() override {
    RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(1));
    mesh = new TriMesh(1, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                       nullptr, nullptr);
    parent->local_translate = Vector3(100, 0, 0);
    parent->local_rotate = Quaternion(1, 0, 0, 0);
    parent->AttachController(parent_controller);
    sibling->AttachController(sibling_controller);
    parent->AttachChild(mesh);
    parent->AttachChild(sibling);
    effect->emitter_shape = 1;
    mesh->AttachEffect(effect);
  }

  RecordingGl gl;
  ScopedGlApi scoped{gl};
  RefPtr<Node> parent{new Node()};
  RefPtr<Node> sibling{new Node()};
  RefPtr<SceneTestController> parent_controller{new SceneTestController()};
  RefPtr<SceneTestController> sibling_controller{new SceneTestController()};
  RefPtr<TriMesh> mesh;
  RefPtr<EffectBillboardWithTrail> effect{new EffectBillboardWithTrail()};
};

TEST_F(EffectBillboardWithTrailTest, CircleTrailFadesAndLeavesTheSceneAtTheFrameTime) {
  parent->UpdateWorldState(kPi / 2);
  const int sibling_updates = sibling_controller->updates;
  effect->Draw();
  // The quad sits on the circle: origin + (10 sin t, 10 cos t, 0).
  const std::vector<float>& b = effect->GetBuffer();
  ExpectNear(Vector3((b[5] + b[21]) / 2, (b[6] + b[22]) / 2, b[7]), Vector3(10, 0, 0));
  // Five segments in world space, newest opaque, oldest alpha 1/5.
  const std::vector<GlCall> vertices = gl.Named("Vertex3f");
  ASSERT_EQ(vertices.size(), 10u);
  ExpectNear(Vector3(vertices[0].args[0], vertices[0].args[1], vertices[0].args[2]), Vector3(110, 0, 0));
  const float t = kPi / 2 - 0.2f;
  ExpectNear(Vector3(vertices[1].args[0], vertices[1].args[1], vertices[1].args[2]),
             Vector3(100 + 10 * std::sin(t), 10 * std::cos(t), 0));
  const std::vector<GlCall> colours = gl.Named("Color4f");
  ASSERT_EQ(colours.size(), 5u);
  EXPECT_FLOAT_EQ(colours[0].args[3], 1.0f);
  EXPECT_FLOAT_EQ(colours[4].args[3], 0.2f);
  // Only the owner's ancestors went back in time, and they came back.
  EXPECT_EQ(sibling_controller->updates, sibling_updates);
  EXPECT_FLOAT_EQ(parent_controller->last_time, kPi / 2);
  EXPECT_FLOAT_EQ(effect->GetTime(), kPi / 2);
  EXPECT_EQ(gl.Count("PushAttrib"), 1);
  EXPECT_EQ(gl.Count("PopAttrib"), 1);
}

TEST_F(EffectBillboardWithTrailTest, TrailStepsAreClampedOrSkipped) {
  struct Case {
    int steps;
    int vertices;
  };
  for (const Case& c : {Case{1, 2}, Case{0, 0}, Case{-3, 0}, Case{1 << 30, 2 * 256}}) {
    gl.calls.clear();
    effect->trail_steps = c.steps;
    effect->Draw();
    EXPECT_EQ(gl.Count("Vertex3f"), c.vertices) << c.steps;
    EXPECT_EQ(gl.Count("DrawArrays"), 1);
  }
}

// Runs out of memory on its n-th update (from 1) of all those sharing the count.
class ExhaustingController : public SceneTestController {
 public:
  explicit ExhaustingController(int& countdown) : m_countdown(countdown) {}
  bool Update(float time) override {
    if (m_countdown > 0 && --m_countdown == 0) throw std::bad_alloc();
    return SceneTestController::Update(time);
  }

 private:
  int& m_countdown;
};

TEST_F(EffectBillboardWithTrailTest, ARewindLeftByAnExceptionLeavesGlTheSceneAndTheTrailAsFound) {
  int countdown = 0;
  parent->AttachController(new ExhaustingController(countdown));
  mesh->AttachController(new ExhaustingController(countdown));
  parent->UpdateWorldState(1.0f);
  mesh->UpdateWorldState(1.0f);
  const Matrix4 parent_drawn = parent->world_matrix;
  const Matrix4 mesh_drawn = mesh->world_matrix_with_offset;
  effect->Draw();
  const std::vector<GlCall> whole = gl.Named("Vertex3f");
  int failing = 1;
  for (;; ++failing) {
    SCOPED_TRACE("failing at update " + std::to_string(failing));
    countdown = failing;
    gl.calls.clear();
    bool thrown = false;
    try {
      effect->Draw();
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    if (!thrown) break;
    // Every glBegin ended and every attribute push popped; the matrix popped
    // and pushed again for the mesh draw around it.
    EXPECT_EQ(gl.Count("Begin"), gl.Count("End"));
    EXPECT_EQ(gl.Count("PushAttrib"), gl.Count("PopAttrib"));
    EXPECT_EQ(gl.Count("PushMatrix"), gl.Count("PopMatrix"));
    for (int i = 0; i < 16; ++i) {
      EXPECT_FLOAT_EQ(parent->world_matrix.m[i], parent_drawn.m[i]) << i;
      EXPECT_FLOAT_EQ(mesh->world_matrix_with_offset.m[i], mesh_drawn.m[i]) << i;
    }
    // The trail takes its updates again and draws as before.
    effect->Update(2.0f);
    EXPECT_FLOAT_EQ(effect->GetTime(), 2.0f);
    effect->Update(1.0f);
    parent->UpdateWorldState(1.0f);
    mesh->UpdateWorldState(1.0f);
    gl.calls.clear();
    effect->Draw();
    const std::vector<GlCall> again = gl.Named("Vertex3f");
    ASSERT_EQ(again.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) ExpectNear(VertexOf(again[i]), VertexOf(whole[i]));
  }
  EXPECT_GT(failing, 5);
}

TEST(EffectBillboardWithTrailUnderBillboardTest, TheNodesTurnStaysInTheTrailAndTheMesh) {
  StartEngine();
  RecordingGl gl;
  ScopedGlApi scoped{gl};
  RefPtr<TriMesh> mesh = OnePointMesh();
  mesh->local_translate = Vector3(0, 0, 5);
  RefPtr<BillboardNode> node(new BillboardNode());
  node->AttachChild(mesh);
  RefPtr<EffectBillboardWithTrail> effect(new EffectBillboardWithTrail());
  effect->trail_steps = 1;
  mesh->AttachEffect(effect);
  // A static scene seen from +x: the node turns its z axis, and the mesh with it, to the camera.
  RefPtr<Camera> camera(new Camera());
  camera->SetLocation(Vector3(10, 0, 0));
  node->UpdateWorldState(0.0f);
  node->UpdateFacing(*camera);
  const Matrix4 node_drawn = node->world_matrix;
  const Vector3 at(mesh->world_matrix_with_offset(0, 3), mesh->world_matrix_with_offset(1, 3),
                   mesh->world_matrix_with_offset(2, 3));
  ExpectNear(at, Vector3(5, 0, 0));

  effect->Draw();
  // Nothing moves: the trail has no length and stays where the mesh is drawn.
  const std::vector<GlCall> ends = gl.Named("Vertex3f");
  ASSERT_EQ(ends.size(), 2u);
  for (const GlCall& end : ends) ExpectNear(Vector3(end.args[0], end.args[1], end.args[2]), Vector3(5, 0, 0));
  // Every world matrix is left as it was drawn, for the mesh's later passes.
  ExpectNear(Vector3(mesh->world_matrix_with_offset(0, 3), mesh->world_matrix_with_offset(1, 3),
                     mesh->world_matrix_with_offset(2, 3)),
             Vector3(5, 0, 0));
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(node->world_matrix.m[i], node_drawn.m[i]) << i;
  EXPECT_FLOAT_EQ(effect->GetTime(), 0.0f);
}

TEST(EffectBillboardWithTrailUnderBillboardTest, TheTrailFollowsWhatMovesAboveTheNode) {
  StartEngine();
  // The root goes 10 units along x over the trail's one-second span; the
  // mesh sits 5 units along its node's z axis, which a billboard node turns
  // to the camera on +x.
  for (const bool billboard : {false, true}) {
    RecordingGl gl;
    ScopedGlApi scoped{gl};
    RefPtr<Node> root(new Node());
    root->AttachController(new MovingController(10));
    RefPtr<Node> node(billboard ? new BillboardNode() : new Node());
    root->AttachChild(node);
    RefPtr<TriMesh> mesh = OnePointMesh();
    mesh->local_translate = Vector3(0, 0, 5);
    node->AttachChild(mesh);
    RefPtr<EffectBillboardWithTrail> effect(new EffectBillboardWithTrail());
    effect->trail_steps = 1;
    mesh->AttachEffect(effect);
    RefPtr<Camera> camera(new Camera());
    camera->SetLocation(Vector3(30, 0, 0));
    root->UpdateWorldState(1.0f);
    if (billboard) static_cast<BillboardNode&>(*node).UpdateFacing(*camera);
    const Vector3 drawn = At(mesh->world_matrix_with_offset);
    ExpectNear(drawn, billboard ? Vector3(15, 0, 0) : Vector3(10, 0, 5));
    const Matrix4 node_drawn = node->world_matrix;
    const Matrix4 root_drawn = root->world_matrix;

    effect->Draw();
    // One segment from now back to a second ago: the node keeps its turn and
    // follows the root.
    const std::vector<GlCall> ends = gl.Named("Vertex3f");
    ASSERT_EQ(ends.size(), 2u) << billboard;
    ExpectNear(VertexOf(ends[0]), drawn);
    ExpectNear(VertexOf(ends[1]), drawn - Vector3(10, 0, 0));
    // Everything is left as drawn.
    ExpectNear(At(mesh->world_matrix_with_offset), drawn);
    for (int i = 0; i < 16; ++i) {
      EXPECT_FLOAT_EQ(node->world_matrix.m[i], node_drawn.m[i]) << billboard << " " << i;
      EXPECT_FLOAT_EQ(root->world_matrix.m[i], root_drawn.m[i]) << billboard << " " << i;
    }
    EXPECT_FLOAT_EQ(root->local_translate.x, 10.0f);
  }
}

// A chain of nodes, one a letter: p a plain node moving along x, b a
// billboard node; in capitals the node holds a mesh with trails. A frame is
// drawn in the order a renderer walks it, each node's mesh before or after the
// deeper nodes, and a billboard node places its children when drawn.
class TrailChain {
 public:
  TrailChain(const std::string& kinds, int steps, bool meshes_first, int trails_per_mesh = 1) {
    camera->SetLocation(Vector3(50, 0, 50));
    std::vector<std::pair<Node*, RefPtr<TriMesh>>> holders;
    Node* parent = nullptr;
    for (size_t i = 0; i < kinds.size(); ++i) {
      const bool billboard = std::tolower(kinds[i]) == 'b';
      RefPtr<Node> node(billboard ? new BillboardNode() : new Node());
      if (!billboard) {
        RefPtr<MovingController> mover(new MovingController(1.0f + static_cast<float>(i)));
        node->AttachController(mover);
        movers.push_back(mover);
      }
      if (std::isupper(kinds[i])) {
        RefPtr<TriMesh> mesh = OnePointMesh();
        mesh->local_translate = Vector3(0, 0, 1);
        for (int k = 0; k < trails_per_mesh; ++k) {
          RefPtr<EffectBillboardWithTrail> trail(new EffectBillboardWithTrail());
          trail->trail_steps = steps;
          mesh->AttachEffect(trail);
          trails.push_back(trail);
        }
        if (meshes_first) node->AttachChild(mesh);
        holders.emplace_back(node, mesh);
      }
      if (parent != nullptr) parent->AttachChild(node);
      parent = node;
      nodes.push_back(node);
    }
    for (auto it = holders.rbegin(); it != holders.rend() && !meshes_first; ++it) it->first->AttachChild(it->second);
  }

  void UpdatePass(float time) { nodes[0]->UpdateWorldState(time); }

  // Draws the trails (or only one of them), keeping what each drew.
  void DrawPass(RecordingGl& gl, const EffectBillboardWithTrail* only = nullptr) { Draw(*nodes[0], gl, only); }

  int Updates() const {
    int n = 0;
    for (const RefPtr<MovingController>& mover : movers) n += mover->updates;
    return n;
  }

  std::vector<RefPtr<Node>> nodes;
  std::vector<RefPtr<MovingController>> movers;
  std::vector<RefPtr<EffectBillboardWithTrail>> trails;
  std::map<const EffectBillboardWithTrail*, std::vector<GlCall>> drawn;
  RefPtr<Camera> camera{new Camera()};

 private:
  void Draw(Spatial& spatial, RecordingGl& gl, const EffectBillboardWithTrail* only) {
    if (BillboardNode* billboard = dynamic_cast<BillboardNode*>(&spatial)) billboard->UpdateFacing(*camera);
    if (Node* node = dynamic_cast<Node*>(&spatial)) {
      for (int i = 0; i < node->GetQuantity(); ++i) Draw(*node->GetChild(i), gl, only);
      return;
    }
    for (EffectState* effect = spatial.GetEffects(); effect != nullptr; effect = effect->GetNext()) {
      if (only != nullptr && effect != only) continue;
      gl.calls.clear();
      effect->Draw();
      drawn[static_cast<EffectBillboardWithTrail*>(effect)] = gl.Named("Vertex3f");
    }
  }
};

TEST(EffectBillboardWithTrailChainTest, AFramesUpdatesGrowLinearlyWithTheNesting) {
  StartEngine();
  RecordingGl gl;
  ScopedGlApi scoped{gl};
  for (const int steps : {1, 5, 256}) {
    for (const bool billboards : {false, true}) {
      for (const bool meshes_first : {true, false}) {
        for (const int trails_per_mesh : {1, 2}) {
          for (int depth = 1; depth <= 12; ++depth) {
            std::string kinds;
            for (int i = 0; i < depth; ++i) kinds += billboards && i % 2 == 1 ? 'B' : 'P';
            TrailChain chain(kinds, steps, meshes_first, trails_per_mesh);
            chain.UpdatePass(2.0f);
            const int before = chain.Updates();
            chain.DrawPass(gl);
            // Per trail step each moving node goes back once; then once to the
            // frame's time, and once more when a billboard node places it.
            const int movers = static_cast<int>(chain.movers.size());
            EXPECT_LE(chain.Updates() - before, movers * (steps + 2))
                << steps << " " << billboards << " " << meshes_first << " " << trails_per_mesh << " " << depth;
          }
        }
      }
    }
  }
}

TEST(EffectBillboardWithTrailChainTest, SharedRewindsDrawWhatOwnRewindsDraw) {
  StartEngine();
  RecordingGl gl;
  ScopedGlApi scoped{gl};
  for (const bool billboards : {false, true}) {
    for (const bool meshes_first : {true, false}) {
      TrailChain chain(billboards ? "PBPBP" : "PPPPP", 3, meshes_first);
      // Each trail alone in a frame of its own, then all in one frame.
      std::map<const EffectBillboardWithTrail*, std::vector<GlCall>> alone;
      for (const RefPtr<EffectBillboardWithTrail>& trail : chain.trails) {
        chain.UpdatePass(2.0f);
        chain.DrawPass(gl, trail);
        alone[trail] = chain.drawn[trail];
      }
      chain.UpdatePass(2.0f);
      chain.DrawPass(gl);
      for (const RefPtr<EffectBillboardWithTrail>& trail : chain.trails) {
        const std::vector<GlCall>& shared = chain.drawn[trail];
        ASSERT_EQ(shared.size(), 6u);
        for (size_t i = 0; i < shared.size(); ++i) {
          EXPECT_EQ(shared[i].args, alone[trail][i].args) << billboards << " " << meshes_first << " " << i;
        }
      }
    }
  }
}

TEST(EffectBillboardWithTrailChainTest, NothingIsSharedAcrossFramesTurnsOrPlayers) {
  StartEngine();
  RecordingGl gl;
  ScopedGlApi scoped{gl};
  // Each case draws a frame, then draws again at the same scene time after a
  // change that the shared states do not show; the deepest trail must show it.
  enum Change { kNewFrame, kNewTurn, kOtherPlayer };
  struct Case {
    Change change;
    const char* kinds;
  };
  for (const Case& c : {Case{kNewFrame, "PPPP"}, Case{kNewTurn, "pbpB"}, Case{kOtherPlayer, "pB"}}) {
    TrailChain chain(c.kinds, 1, true);
    // Two players' parameter registries; only their addresses are read.
    static char registries[2];
    OxaParamRegistryC* const players[2] = {reinterpret_cast<OxaParamRegistryC*>(&registries[0]),
                                           reinterpret_cast<OxaParamRegistryC*>(&registries[1])};
    // A player pushes its record for every frame it renders.
    PlayerContext context(PlayerContext::CONTEXT_RENDER);
    context.param_registry = players[0];
    std::unique_ptr<ScopedPlayerContext> pushed(new ScopedPlayerContext(&context));
    chain.UpdatePass(2.0f);
    chain.DrawPass(gl);
    switch (c.change) {
      case kNewFrame:
        chain.movers[0]->speed = 21.0f;
        pushed.reset();
        pushed.reset(new ScopedPlayerContext(&context));
        chain.UpdatePass(2.0f);
        break;
      case kNewTurn:
        chain.camera->SetLocation(Vector3(-50, 0, 50));
        break;
      case kOtherPlayer:
        chain.movers[0]->speed = 21.0f;
        context.param_registry = players[1];
        pushed.reset();
        pushed.reset(new ScopedPlayerContext(&context));
        chain.UpdatePass(2.0f);
        break;
    }
    chain.DrawPass(gl);
    const std::vector<GlCall> again = chain.drawn[chain.trails.back()];
    // The same frame drawn afresh.
    TrailChain fresh(c.kinds, 1, true);
    fresh.camera->SetLocation(chain.camera->GetLocation());
    fresh.movers[0]->speed = chain.movers[0]->speed;
    fresh.UpdatePass(2.0f);
    fresh.DrawPass(gl);
    const std::vector<GlCall>& want = fresh.drawn[fresh.trails.back()];
    ASSERT_EQ(again.size(), 2u);
    ASSERT_EQ(want.size(), 2u);
    for (int i = 0; i < 2; ++i) ExpectNear(VertexOf(again[i]), VertexOf(want[i]));
  }
}

}  // namespace
