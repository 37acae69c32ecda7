/*
 * Builds small scene graphs in memory and checks what the update, draw and pick passes do with
 * them. UpdateWorldState turns local values into world matrices, ComputeWorldBound merges bounds
 * upward, and DrawScene and Pick then walk the result, so the tests run the passes in that order
 * where they depend on each other. Draws are read back as call names from the fixture's renderer,
 * and Probe objects count their updates and draws. The budget tests make a SceneBudget current and
 * compare the units a walk paid with a sum worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/foundation/billboard_node.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/camera_target_node.h"
#include "engine/foundation/cull_state.h"
#include "engine/foundation/dlod_node.h"
#include "engine/foundation/light_node.h"
#include "engine/foundation/light_target_node.h"
#include "engine/foundation/math_constants.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/polyline.h"
#include "engine/foundation/polypoint.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/spot_light.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/switch_node.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/z_buffer_state.h"
#include "platform/debug_output.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/scene_probes.h"

namespace {

constexpr float kTolerance = 1e-5f;

void ExpectNear(const Vector3& expected, const Vector3& actual) {
  EXPECT_NEAR(expected.x, actual.x, kTolerance);
  EXPECT_NEAR(expected.y, actual.y, kTolerance);
  EXPECT_NEAR(expected.z, actual.z, kTolerance);
}

// Applied to the origin, a matrix yields its translation, which is how the tests read where an
// object stands.
Vector3 Apply(const Matrix4& m, const Vector3& p) {
  return Matrix4::TransformPoint(m, p);
}

// Takes degrees. A turn of 90 about +z carries +x to +y, which the expected positions below rely
// on.
Quaternion Turn(const Vector3& axis, float degrees) {
  return Quaternion::FromAxisAngle(axis, degrees * DEG_TO_RAD);
}

// A mesh named after what it is, drawing through the recording renderer.
RefPtr<TriMesh> Leaf(const char* name) {
  RefPtr<TriMesh> leaf(new TriMesh());
  leaf->SetName(name);
  return leaf;
}

// The triangle (0, 0, 0), (1, 0, 0), (0, 1, 0); its index list names the
// corners in turn, index_count entries long.
RefPtr<TriMesh> UnitTriangle(int triangle_quantity = 1, int index_count = 3) {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(3));
  (*vertices)[1] = Vector3(1, 0, 0);
  (*vertices)[2] = Vector3(0, 1, 0);
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(index_count));
  // The entries run 0, 1, 2, 0, 1, 2, so a longer list names the same triangle again and again. As
  // a strip, each three entries in a row still name all three corners.
  for (int i = 0; i < index_count; ++i) (*indices)[i] = i % 3;
  // The triangle count is passed apart from the index list, so a test can make the two disagree.
  return new TriMesh(3, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     triangle_quantity, indices, nullptr);
}

// A node of `hidden` hidden children and a probe after them.
template <class Holder>
RefPtr<Holder> HiddenChildrenAndAProbe(int hidden, Probe* probe) {
  // One slot more than the hidden children need, so that the probe sits in the last one and is
  // reached only after a walk over all the others.
  RefPtr<Holder> holder(new Holder(hidden + 1, 1));
  for (int i = 0; i < hidden; ++i) {
    RefPtr<Node> child(new Node(0, 1));
    child->visible = false;
    holder->SetChild(i, child);
  }
  holder->SetChild(hidden, probe);
  return holder;
}

class SceneGraphTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  // A renderer without a camera draws nothing, so each test starts with one set.
  void SetUp() override { renderer.SetCamera(camera); }

  RefPtr<Camera> camera{new Camera()};
  RecordingRenderer renderer;
};

TEST_F(SceneGraphTest, WorldMatrixComposesParentAndLocalButNotTheParentOffset) {
  RefPtr<Node> root(new Node(1, 1));
  RefPtr<Node> child(new Node(1, 1));
  root->SetChild(0, child);
  root->local_translate = Vector3(10, 0, 0);
  root->local_rotate = Turn(Vector3(0, 0, 1), 90);
  // The offset must show only in the root's own matrix with offset. If it were handed down, the
  // child would stand at z = 100.
  root->offset_translate = Vector3(0, 0, 100);
  child->local_translate = Vector3(1, 0, 0);
  root->UpdateWorldState(0.0f);
  // Root: T x R; the child adds its translation in the root's turned frame.
  ExpectNear(Vector3(10, 1, 0), Apply(child->world_matrix, Vector3(0, 0, 0)));
  ExpectNear(Vector3(10, 0, 100), Apply(root->world_matrix_with_offset, Vector3(0, 0, 0)));
  ExpectNear(Vector3(10, 1, 0), Apply(child->world_matrix_with_offset, Vector3(0, 0, 0)));
}

TEST_F(SceneGraphTest, ScaleInARotatedFrameStretchesAlongTheTurnedAxis) {
  RefPtr<Node> node(new Node(1, 1));
  node->local_scale = Vector3(2, 1, 1);
  // The stretch of 2 along x acts in a frame turned by 90 degrees about z, so it lands on y: (0,
  // 1, 0) turns back to (1, 0, 0), is scaled to (2, 0, 0) and turns forward to (0, 2, 0). Points
  // on x keep their length.
  node->local_scale_rotation = Turn(Vector3(0, 0, 1), 90);
  node->UpdateWorldState(0.0f);
  ExpectNear(Vector3(0, 2, 0), Apply(node->world_matrix, Vector3(0, 1, 0)));
  ExpectNear(Vector3(1, 0, 0), Apply(node->world_matrix, Vector3(1, 0, 0)));
}

TEST_F(SceneGraphTest, UpdatePassesRunControllersByMode) {
  std::vector<std::string> log;
  RefPtr<Node> root(new Node(1, 1));
  RefPtr<TriMesh> leaf = Leaf("leaf");
  root->SetChild(0, leaf);
  // The controllers are attached in the opposite order to the one expected, so the log proves that
  // the mode picks the pass and that a parent runs before its child.
  root->AttachController(new SceneTestController(Controller::MODE_POSTPROCESS, &log, "root post"));
  root->AttachController(new SceneTestController(Controller::MODE_TRANSFORM, &log, "root transform"));
  root->AttachController(new SceneTestController(Controller::MODE_PREPROCESS, &log, "root pre"));
  leaf->AttachController(new SceneTestController(Controller::MODE_PREPROCESS, &log, "leaf pre"));
  leaf->AttachController(new SceneTestController(Controller::MODE_TRANSFORM, &log, "leaf transform"));
  RefPtr<CountingEffect> effect(new CountingEffect());
  ASSERT_TRUE(leaf->AttachEffect(effect));
  root->UpdatePreprocessControllers(2.0f);
  root->UpdateWorldState(2.0f);
  root->UpdatePostprocessControllers(2.0f);
  const std::vector<std::string> expected = {"root pre", "leaf pre", "root transform", "leaf transform", "root post"};
  EXPECT_EQ(expected, log);
  // Three passes ran, but the effect is updated in just one of them.
  EXPECT_EQ(1, effect->updates);
}

TEST_F(SceneGraphTest, RenderStatesAreReplacedByKindAndNewKindsGoFirst) {
  RefPtr<Node> node(new Node(1, 1));
  RefPtr<CullState> first(new CullState());
  RefPtr<CullState> second(new CullState());
  RefPtr<ZBufferState> z(new ZBufferState());
  EXPECT_EQ(nullptr, node->SetRenderState(first).Get());
  // Setting a state of a kind the node already has swaps it in place and returns the old one. The
  // count is therefore 2 after three calls.
  EXPECT_EQ(first.Get(), node->SetRenderState(second).Get());
  EXPECT_EQ(nullptr, node->SetRenderState(z).Get());
  ASSERT_EQ(2, node->GetRenderStateCount());
  // The z-buffer state was added last and stands at index 0, ahead of the older cull state.
  EXPECT_EQ(z.Get(), node->GetRenderStateAt(0));
  EXPECT_EQ(second.Get(), node->GetRenderState(RS_CULL).Get());
  EXPECT_EQ(z.Get(), node->RemoveRenderState(RS_ZBUFFER).Get());
  EXPECT_EQ(nullptr, node->RemoveRenderState(RS_ZBUFFER).Get());
}

TEST_F(SceneGraphTest, EffectsAttachOnceAndDetachFromTheChain) {
  RefPtr<TriMesh> mesh = Leaf("mesh");
  RefPtr<TriMesh> other = Leaf("other");
  RefPtr<CountingEffect> a(new CountingEffect()), b(new CountingEffect());
  EXPECT_FALSE(mesh->AttachEffect(nullptr));
  EXPECT_TRUE(mesh->AttachEffect(a));
  EXPECT_TRUE(mesh->AttachEffect(b));
  // An effect has one owner and one next link, so a second node must refuse it while the first
  // still has it.
  EXPECT_FALSE(other->AttachEffect(a));
  EXPECT_EQ(mesh.Get(), a->GetOwner());
  EXPECT_EQ(b.Get(), a->GetNext());
  // Only the owner can detach an effect. The failed call must leave the chain of mesh as it was.
  EXPECT_FALSE(other->DetachEffect(a));
  EXPECT_TRUE(mesh->DetachEffect(a));
  EXPECT_EQ(nullptr, a->GetOwner());
  // Taking out the head of the chain makes its successor the new head.
  EXPECT_EQ(b.Get(), mesh->GetEffects());
  // This call initializes the effects in the chain, so the counts show that b is still linked and
  // a is not.
  mesh->ExportHostParameters(nullptr);
  EXPECT_EQ(1, b->initializes);
  EXPECT_EQ(0, a->initializes);
}

TEST_F(SceneGraphTest, EffectsOutlivingTheirNodeForgetIt) {
  RefPtr<CountingEffect> a(new CountingEffect()), b(new CountingEffect());
  {
    // The mesh dies at the end of this block while the test still holds both effects. Their owner
    // pointers must be cleared then, or they would point at a destroyed node.
    RefPtr<TriMesh> mesh = Leaf("mesh");
    ASSERT_TRUE(mesh->AttachEffect(a));
    ASSERT_TRUE(mesh->AttachEffect(b));
  }
  EXPECT_EQ(nullptr, a->GetOwner());
  EXPECT_EQ(nullptr, b->GetOwner());
  EXPECT_EQ(nullptr, a->FindByName("mesh"));
  RefPtr<TriMesh> again = Leaf("again");
  // Attaching is refused while an owner is set, so success also proves that the link was cleared.
  EXPECT_TRUE(again->AttachEffect(b));
}

TEST_F(SceneGraphTest, DrawIfVisibleHonoursCullFlagsCameraAndPlaneMask) {
  RefPtr<Node> root(new Node(3, 1));
  RefPtr<TriMesh> shown = Leaf("shown");
  RefPtr<TriMesh> hidden = Leaf("hidden");
  RefPtr<TriMesh> culled = Leaf("culled");
  hidden->visible = false;
  // Forced culling wins over visible, which is set as well to show it.
  culled->force_cull = true;
  culled->visible = true;
  root->SetChild(0, shown);
  root->SetChild(1, hidden);
  root->SetChild(2, culled);
  camera->SetPlaneState(0x5);
  renderer.DrawScene(root);
  EXPECT_EQ(std::vector<std::string>{"DrawTriMesh shown"}, renderer.calls);
  // The walk may change the plane state on its way down, but must hand the camera back with the
  // value it had.
  EXPECT_EQ(0x5u, camera->GetPlaneState());

  RecordingRenderer no_camera;
  no_camera.DrawScene(root);
  EXPECT_TRUE(no_camera.calls.empty());
}

TEST_F(SceneGraphTest, GeometryAppliesStatesOnlyOnceResolved) {
  RefPtr<TriMesh> mesh = Leaf("mesh");
  // Before its states are resolved the mesh has none to apply, and the draw call stands alone.
  renderer.DrawScene(mesh);
  EXPECT_EQ(std::vector<std::string>{"DrawTriMesh mesh"}, renderer.calls);
  renderer.calls.clear();
  mesh->ResolveRenderStates(nullptr);
  renderer.DrawScene(mesh);
  // Two calls come first, then the fourteen state setters and the draw, which makes 17. The dither
  // and cull setters, third and fourth among the states, are therefore at 4 and 5.
  ASSERT_EQ(17u, renderer.calls.size());
  EXPECT_EQ("SetVertexShader", renderer.calls[0]);
  EXPECT_EQ("SetDitherState", renderer.calls[4]);
  EXPECT_EQ("SetCullState", renderer.calls[5]);
  EXPECT_EQ("DrawTriMesh mesh", renderer.calls.back());
}

TEST_F(SceneGraphTest, ChildSlotsGrowAsTheirGrowStepSays) {
  struct Case {
    int quantity;
    int grow_by;
    int index;
    int expected_quantity;
  };
  // SetChild beyond the end grows to index + grow by, and always enough.
  // A stored step too large to honour grows by the largest step instead.
  const Case cases[] = {{2, 1, 10, 11}, {2, 4, 10, 14}, {2, 0, 10, 11},
                        {2, -5, 3, 4},  {0, 1, 0, 1},   {2, INT32_MAX, 10, 10 + Node::MAX_GROW_STEP}};
  for (const Case& c : cases) {
    RefPtr<Node> node(new Node(c.quantity, c.grow_by));
    RefPtr<TriMesh> child = Leaf("child");
    EXPECT_EQ(nullptr, node->SetChild(c.index, child).Get());
    EXPECT_EQ(c.expected_quantity, node->GetQuantity()) << c.grow_by;
    EXPECT_EQ(child.Get(), node->GetChild(c.index).Get());
    EXPECT_EQ(node.Get(), child->GetParent());
    // GetUsed counts the children held, not the slots, so growing does not change it.
    EXPECT_EQ(1, node->GetUsed());
  }
  // AttachChild into full slots grows by the step; a step below 1 by one slot.
  RefPtr<Node> full(new Node(3, 4));
  for (int i = 0; i < 3; ++i) full->SetChild(i, Leaf("x"));
  // AttachChild returns the slot it used. All three were taken, so the node grows by 4 to 7 and
  // the child goes into slot 3.
  EXPECT_EQ(3, full->AttachChild(Leaf("y")));
  EXPECT_EQ(7, full->GetQuantity());
  RefPtr<Node> stuck(new Node(1, 0));
  stuck->SetChild(0, Leaf("x"));
  EXPECT_EQ(1, stuck->AttachChild(Leaf("y")));
  EXPECT_EQ(2, stuck->GetQuantity());
  EXPECT_EQ(-1, stuck->AttachChild(nullptr));
  EXPECT_EQ(nullptr, stuck->GetChild(-1).Get());
  EXPECT_EQ(nullptr, stuck->GetChild(2).Get());
  // Adding INT32_MAX to a quantity of 2 would overflow an int, so the step has to be cut down
  // before the sum is made.
  RefPtr<Node> huge(new Node(2, INT32_MAX));
  huge->SetChild(0, Leaf("x"));
  huge->SetChild(1, Leaf("x"));
  EXPECT_EQ(2, huge->AttachChild(Leaf("y")));
  EXPECT_EQ(2 + Node::MAX_GROW_STEP, huge->GetQuantity());
  RefPtr<DlodNode> lod(new DlodNode(2, INT32_MAX));
  // Setting a range beyond the end grows the range lists by the same rule as the slots. The
  // squared world distances must grow along with them, as both are indexed by child.
  lod->SetModelDistance(2, 1.0f, 2.0f);
  EXPECT_EQ(static_cast<std::size_t>(2 + Node::MAX_GROW_STEP), lod->GetModelMaxDistances().size());
  EXPECT_EQ(lod->GetModelMaxDistances().size(), lod->GetWorldMaxSquared().size());
}

TEST_F(SceneGraphTest, ChildOperationsKeepParentLinksAndCounts) {
  RefPtr<Node> node(new Node(2, 1));
  RefPtr<TriMesh> a = Leaf("a"), b = Leaf("b");
  node->SetChild(0, a);
  // SetChild returns the child it replaced and clears that child's parent link. One came and one
  // went, so the used count stays at 1.
  EXPECT_EQ(a.Get(), node->SetChild(0, b).Get());
  EXPECT_EQ(nullptr, a->GetParent());
  EXPECT_EQ(1, node->GetUsed());
  // DetachChild returns the slot the child was in. The second call no longer finds it and returns
  // -1, without lowering the count again.
  EXPECT_EQ(0, node->DetachChild(b));
  EXPECT_EQ(-1, node->DetachChild(b));
  EXPECT_EQ(nullptr, b->GetParent());
  EXPECT_EQ(0, node->GetUsed());
  EXPECT_EQ(nullptr, node->DetachChildAt(5).Get());
}

TEST_F(SceneGraphTest, ANodeCannotHoldItselfOrAnAncestor) {
  RefPtr<Node> root(new Node(1, 1));
  RefPtr<Node> child(new Node(1, 1));
  root->SetChild(0, child);
  // A cycle would make every pass that walks down the graph run without end.
  EXPECT_EQ(-1, child->AttachChild(root));
  EXPECT_EQ(-1, root->AttachChild(root));
  EXPECT_EQ(nullptr, child->SetChild(0, root).Get());
  // SetChild returns null both for a refusal and for a slot that was empty, so the slot itself has
  // to be checked.
  EXPECT_EQ(nullptr, child->GetChild(0).Get());
}

TEST_F(SceneGraphTest, NodeBoundMergesChildrenFromTheFirstPresentOne) {
  RefPtr<Node> node(new Node(3, 1));
  RefPtr<Node> a(new Node(1, 1)), b(new Node(1, 1));
  a->bound = BoundingSphere(Vector3(0, 0, 0), 1);
  b->bound = BoundingSphere(Vector3(4, 0, 0), 1);
  node->SetChild(1, a);
  node->SetChild(2, b);
  // This old bound must not leak into the result. Slot 0 is empty, so the merge starts from a in
  // slot 1: the spheres reach from x = -1 to x = 5, which gives centre 2 and radius 3.
  node->bound = BoundingSphere(Vector3(100, 100, 100), 50);
  node->ComputeWorldBound();
  ExpectNear(Vector3(2, 0, 0), node->bound.centre);
  EXPECT_NEAR(3.0f, node->bound.radius, kTolerance);
  RefPtr<Node> empty(new Node(2, 1));
  empty->bound = BoundingSphere(Vector3(1, 2, 3), 4);
  empty->ComputeWorldBound();
  // With no child to merge, the node keeps the bound it had.
  EXPECT_EQ(4.0f, empty->bound.radius);
}

TEST_F(SceneGraphTest, SwitchNodeDrawsOnlyItsActiveChildButUpdatesAll) {
  RefPtr<SwitchNode> node(new SwitchNode(2, 1));
  RefPtr<TriMesh> a = Leaf("a"), b = Leaf("b");
  node->SetChild(0, a);
  node->SetChild(1, b);
  b->local_translate = Vector3(5, 0, 0);
  node->UpdateWorldState(0.0f);
  // No child is active yet, but b has been placed. Switching to it later therefore shows it in the
  // right position without another update.
  ExpectNear(Vector3(5, 0, 0), Apply(b->world_matrix, Vector3(0, 0, 0)));
  renderer.DrawScene(node);
  // A new switch node has no active child and draws nothing.
  EXPECT_TRUE(renderer.calls.empty());
  node->SetActiveChild(1);
  renderer.DrawScene(node);
  EXPECT_EQ(std::vector<std::string>{"DrawTriMesh b"}, renderer.calls);
  renderer.calls.clear();
  // Index 7 is outside the two slots, which must draw nothing rather than read past the end.
  node->SetActiveChild(7);
  renderer.DrawScene(node);
  EXPECT_TRUE(renderer.calls.empty());
}

TEST_F(SceneGraphTest, DlodNodeSelectsByCameraDistance) {
  RefPtr<DlodNode> node(new DlodNode(2, 1));
  node->SetChild(0, Leaf("near"));
  node->SetChild(1, Leaf("far"));
  node->SetModelDistance(0, 0, 10);
  node->SetModelDistance(1, 10, 20);
  struct Case {
    float distance;
    int expected;
  };
  // The lower end of a range counts and the upper end does not: 10 picks the second child, whose
  // range starts there, and not the first, whose range ends there. At 25 neither range fits, which
  // gives -1.
  for (const Case& c : {Case{10, 1}, Case{9, 0}, Case{25, -1}}) {
    camera->SetLocation(Vector3(0, 0, c.distance));
    node->SelectChild(*camera);
    EXPECT_EQ(c.expected, node->GetActiveChild()) << c.distance;
  }
  // Distances for fewer children than slots: the extra slots are never chosen.
  RefPtr<DlodNode> sparse(new DlodNode(0, 1));
  for (int i = 0; i < 4; ++i) sparse->AttachChild(Leaf("x"));
  // Only child 0 gets a range, while four children are attached. The camera at 100 is outside 0 to
  // 1, so the search goes on to the children that have no range of their own.
  sparse->SetModelMinDistance(0, 0);
  sparse->SetModelMaxDistance(0, 1);
  camera->SetLocation(Vector3(0, 0, 100));
  sparse->SelectChild(*camera);
  EXPECT_EQ(-1, sparse->GetActiveChild());
  // The squared world distances are kept one for each model distance. A difference in size would
  // let an index valid in one list run past the other.
  EXPECT_EQ(sparse->GetModelMinDistances().size(), sparse->GetWorldMinSquared().size());
}

TEST_F(SceneGraphTest, BillboardTurnsTowardTheCameraAndPlacesItsChildren) {
  RefPtr<BillboardNode> node(new BillboardNode(1, 1));
  RefPtr<Node> child(new Node(1, 1));
  child->local_translate = Vector3(0, 0, 1);
  node->SetChild(0, child);
  // Matrices start as the identity, before any update.
  EXPECT_EQ(Matrix4::IDENTITY, node->world_matrix);
  node->UpdateWorldState(1.0f);
  camera->SetLocation(Vector3(5, 0, 0));
  // Facing the camera also places the children anew. The child one unit along +z swings round with
  // the node to +x.
  node->UpdateFacing(*camera);
  // Model +z now faces the camera on +x.
  ExpectNear(Vector3(1, 0, 0), Apply(child->world_matrix, Vector3(0, 0, 0)));
  ExpectNear(Vector3(1, 0, 0), Matrix3::MultiplyVector(node->world_rotate, Vector3(0, 0, 1)));

  // A camera on the model y axis leaves the turn and the children as they were.
  camera->SetLocation(Vector3(0, 7, 0));
  // The changed distance makes a new placement visible: the child would leave (1, 0, 0) if it were
  // placed again.
  child->local_translate = Vector3(0, 0, 2);
  node->UpdateFacing(*camera);
  ExpectNear(Vector3(0, 0, 1), Matrix3::MultiplyVector(node->world_rotate, Vector3(0, 0, 1)));
  ExpectNear(Vector3(1, 0, 0), Apply(child->world_matrix, Vector3(0, 0, 0)));
}

TEST_F(SceneGraphTest, BillboardFirstDrawOnTheAxisStillPlacesItsChildren) {
  RefPtr<BillboardNode> node(new BillboardNode(1, 1));
  RefPtr<Node> child(new Node(1, 1));
  child->local_translate = Vector3(0, 0, 3);
  node->SetChild(0, child);
  camera->SetLocation(Vector3(0, 4, 0));
  // Unlike in the test above, nothing has placed the children yet. There is no turn to make for a
  // camera on the y axis, but the children still need their first placement, or their matrices
  // would stay at the identity.
  node->UpdateFacing(*camera);
  ExpectNear(Vector3(0, 0, 3), Apply(child->world_matrix, Vector3(0, 0, 0)));
}

// A node's draw pays for every slot it walks before walking it: an empty slot
// a unit, and each child a unit as it is reached, drawn, hidden or culled.
// The probe in the last slot is drawn when the frame pays for the walk.
TEST_F(SceneGraphTest, ANodeDrawPaysForEverySlotItWalks) {
  struct Case {
    const char* what;
    int empty;
    int hidden;
    int culled;
    std::size_t limit;
    std::size_t paid;  // the node's own entry included
    int draws;
  };
  // With room for all, 500 slots, the node's entry and the probe make 502. Past the limit the two
  // kinds differ: the empty slots are paid in one sum, which is refused whole and leaves just the
  // entry, while hidden children are paid one by one until all 400 units are gone.
  const Case cases[] = {
      {"empty slots", 500, 0, 0, 4096, 502, 1},
      {"hidden children", 0, 500, 0, 4096, 502, 1},
      {"culled children", 0, 0, 500, 4096, 502, 1},
      {"all three", 100, 100, 100, 4096, 302, 1},
      {"empty slots past the limit", 500, 0, 0, 400, 1, 0},
      {"hidden children past the limit", 0, 500, 0, 400, 400, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<Node> node(new Node(c.empty + c.hidden + c.culled + 1, 1));
    int slot = c.empty;
    for (int i = 0; i < c.hidden + c.culled; ++i) {
      RefPtr<Node> child(new Node(0, 1));
      // The first children are hidden. The rest are visible but force culled, so each child is
      // skipped for one reason only.
      child->visible = i >= c.hidden;
      child->force_cull = i >= c.hidden;
      node->SetChild(slot++, child);
    }
    RefPtr<Probe> probe(new Probe());
    node->SetChild(slot, probe);
    auto budget = std::make_shared<SceneBudget>("slots.oxa");
    budget->SetFrameWorkLimit(c.limit);
    // The draw pays whichever budget is current, so the scope has to be open before DrawScene
    // runs.
    const ScopedSceneBudget scope(budget);
    platform::DebugOutputCapture capture;
    budget->BeginFrame();
    renderer.DrawScene(node);
    EXPECT_EQ(c.paid, budget->GetFrameWork());
    EXPECT_EQ(c.draws, probe->draws);
  }
}

// A billboard's draw places its children, hidden ones too, from its turned
// world state: once per pass and time while that state stays the same; again
// facing another camera, at another time and in another pass; on every draw
// outside a pass. Each placement pays a unit per spatial it updates before
// updating it, and stops where the frame has no room.
TEST_F(SceneGraphTest, BillboardPlacesItsChildrenOncePerPassAndPaysForThem) {
  constexpr int kHidden = 300;
  RefPtr<Probe> probe(new Probe());
  RefPtr<BillboardNode> node = HiddenChildrenAndAProbe<BillboardNode>(kHidden, probe);
  // The same context object is pushed twice below. The second push counts as another pass, so a
  // pass is not told apart by the address of its context.
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
  camera->SetLocation(Vector3(5, 0, 0));
  {
    const ScopedPlayerContext pass(&context);
    node->UpdateWorldState(1.0f);
    for (int i = 0; i < 3; ++i) renderer.DrawScene(node);
    EXPECT_EQ(1, probe->updates) << "one placement a pass";
    // Time and pass are unchanged. Only the direction to the camera differs, and that is enough to
    // place the children again.
    camera->SetLocation(Vector3(0, 0, 5));
    renderer.DrawScene(node);
    EXPECT_EQ(2, probe->updates) << "turned toward another camera";
    node->UpdateWorldState(2.0f);
    renderer.DrawScene(node);
    renderer.DrawScene(node);
    EXPECT_EQ(3, probe->updates) << "another time";
  }
  {
    const ScopedPlayerContext pass(&context);
    renderer.DrawScene(node);
    EXPECT_EQ(4, probe->updates) << "another pass";
  }
  renderer.DrawScene(node);
  renderer.DrawScene(node);
  EXPECT_EQ(6, probe->updates) << "outside a pass";
  // The draws add up to 3 + 1 + 2 + 1 + 2 = 9: skipping a placement does not skip the drawing.
  EXPECT_EQ(9, probe->draws);

  // Outside a pass: the node's entry, a unit a child placed and a unit a slot walked.
  const std::size_t whole = 1 + 2 * (kHidden + 1);
  for (const std::size_t limit : {whole, std::size_t{kHidden}}) {
    SCOPED_TRACE(limit);
    auto budget = std::make_shared<SceneBudget>("billboard.oxa");
    budget->SetFrameWorkLimit(limit);
    const ScopedSceneBudget scope(budget);
    platform::DebugOutputCapture capture;
    budget->BeginFrame();
    // The probe's count runs on from the draws above, so only the difference is compared.
    const int updates = probe->updates;
    renderer.DrawScene(node);
    // With 300 units, the node's entry and the hidden children use up the frame before the probe
    // in the last slot is reached, so it is not updated.
    EXPECT_EQ(limit == whole ? updates + 1 : updates, probe->updates);
    EXPECT_LE(budget->GetFrameWork(), limit);
    EXPECT_EQ(limit == whole, budget->GetFrameWork() == whole);
  }

  // Placing a child merges its bound over its slots, paid too: an inner
  // billboard of 1,000 empty slots pays them when placed, when it places its
  // own (none) and when its draw walks them.
  RefPtr<BillboardNode> outer(new BillboardNode(1, 1));
  outer->SetChild(0, new BillboardNode(1000, 1));
  auto budget = std::make_shared<SceneBudget>("billboards.oxa");
  const ScopedSceneBudget scope(budget);
  budget->BeginFrame();
  renderer.DrawScene(outer);
  // In order: the outer entry, placing the inner billboard with its 1,000 slots, the inner one's
  // entry, its own placing and its walk, 3,003 units in all. No limit is set here, so the default
  // one must have room for that.
  EXPECT_EQ(1u + (1 + 1000) + 1 + 1000 + 1000, budget->GetFrameWork());
}

// A level-of-detail node's draw brings itself and its subtree to its last
// update time once per pass and time while the world state above it stays
// the same, paying a unit for each spatial it updates and each range it
// scales; choosing a child pays a unit for each range it tests. Ranges of
// zero length choose none.
TEST_F(SceneGraphTest, DlodNodeUpdatesItsSubtreeOncePerPassAndPaysForItsRanges) {
  constexpr int kChildren = 300;
  RefPtr<Probe> probe(new Probe());
  RefPtr<DlodNode> lod = HiddenChildrenAndAProbe<DlodNode>(kChildren - 1, probe);
  // Ranges from 0 to 0 contain no distance, so no child is chosen and the probe is not drawn. Its
  // updates can then be counted apart from any drawing.
  for (int i = 0; i < kChildren; ++i) lod->SetModelDistance(i, 0, 0);
  RefPtr<Node> holder(new Node(1, 1));
  holder->SetChild(0, lod);
  holder->UpdateWorldState(1.0f);
  camera->SetLocation(Vector3(0, 0, 5));
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
  {
    const ScopedPlayerContext pass(&context);
    for (int i = 0; i < 3; ++i) renderer.DrawScene(holder);
    EXPECT_EQ(1, probe->updates) << "one update a pass";
    holder->local_translate = Vector3(1, 0, 0);
    // The time is the same as before, so only the changed world state of the holder can cause the
    // second update.
    holder->UpdateWorldState(1.0f);
    renderer.DrawScene(holder);
    renderer.DrawScene(holder);
    EXPECT_EQ(2, probe->updates) << "moved above";
  }
  renderer.DrawScene(holder);
  EXPECT_EQ(3, probe->updates) << "outside a pass";
  EXPECT_EQ(-1, lod->GetActiveChild());
  EXPECT_EQ(0, probe->draws);

  // The holder's and the node's entries, the node's own update, a unit a
  // child updated, a range scaled and a range tested.
  const std::size_t whole = 3 + 3 * kChildren;
  for (const std::size_t limit : {whole, whole - 1, std::size_t{kChildren}}) {
    SCOPED_TRACE(limit);
    auto budget = std::make_shared<SceneBudget>("lod.oxa");
    budget->SetFrameWorkLimit(limit);
    const ScopedSceneBudget scope(budget);
    platform::DebugOutputCapture capture;
    budget->BeginFrame();
    const int updates = probe->updates;
    renderer.DrawScene(holder);
    // With 902 units the frame still reaches the probe and runs out later. With 300, the three
    // units of the holder and the node leave too few for 300 children, and the probe is the last
    // of them.
    EXPECT_EQ(limit > kChildren ? updates + 1 : updates, probe->updates);
    EXPECT_LE(budget->GetFrameWork(), limit);
    EXPECT_EQ(limit == whole, budget->GetFrameWork() == whole);
  }
}

TEST_F(SceneGraphTest, CarrierNodesMoveAndAimTheirCameraAndLight) {
  RefPtr<Camera> free_camera(new Camera());
  RefPtr<CameraNode> camera_node(new CameraNode(1, 1, free_camera));
  // The offset moves the camera but not the children, so the node below stays at the origin while
  // the camera stands at z = 5.
  camera_node->offset_translate = Vector3(0, 0, 5);
  RefPtr<Node> below(new Node(1, 1));
  camera_node->SetChild(0, below);
  camera_node->UpdateWorldState(0.0f);
  ExpectNear(Vector3(0, 0, 5), free_camera->GetLocation());
  ExpectNear(Vector3(0, 0, -1), free_camera->GetDirection());
  ExpectNear(Vector3(1, 0, 0), free_camera->GetLeft());
  ExpectNear(Vector3(0, 1, 0), free_camera->GetUp());
  ExpectNear(Vector3(0, 0, 0), Apply(below->world_matrix, Vector3(0, 0, 0)));

  RefPtr<Camera> target_camera(new Camera());
  target_camera->type = Camera::TARGET;
  RefPtr<CameraTargetNode> target_node(new CameraTargetNode(1, 1, target_camera));
  target_node->local_translate = Vector3(0, 0, 10);
  // A target ignores the offset. With it, the direction would have an x of 50.
  target_node->offset_translate = Vector3(50, 0, 0);
  target_node->UpdateWorldState(0.0f);
  // The direction is the full vector from the camera to the target and is not brought to length 1,
  // so its length equals the target distance of 10.
  ExpectNear(Vector3(0, 0, 10), target_camera->GetDirection());
  EXPECT_NEAR(10.0f, target_camera->target_distance, kTolerance);
  ExpectNear(Vector3(-1, 0, 0), target_camera->GetLeft());
  ExpectNear(Vector3(0, 0, 1), target_camera->GetUp());

  RefPtr<SpotLight> spot(new SpotLight());
  RefPtr<LightNode> light_node(new LightNode(1, 1, spot));
  // A spot light points along -z of its node. The turn of 90 degrees about x carries (0, 0, -1) to
  // (0, 1, 0).
  light_node->local_rotate = Turn(Vector3(1, 0, 0), 90);
  light_node->local_translate = Vector3(1, 2, 3);
  std::vector<std::string> log;
  // The light is carried by the node but is not one of its children. The node's update has to run
  // the light's controllers itself, and does so once.
  spot->AttachController(new SceneTestController(Controller::MODE_PREPROCESS, &log, "light"));
  light_node->UpdateWorldState(0.0f);
  ExpectNear(Vector3(0, 1, 0), spot->direction);
  ExpectNear(Vector3(1, 2, 3), spot->location);
  EXPECT_EQ(1u, log.size());

  spot->type = Light::TARGET;
  // The light is used again, now as a target light. Back at the origin, its direction equals the
  // target's position, (0, -10, 0), again not brought to length 1.
  spot->location = Vector3(0, 0, 0);
  RefPtr<LightTargetNode> light_target(new LightTargetNode(1, 1, spot));
  light_target->local_translate = Vector3(0, -10, 0);
  light_target->UpdateWorldState(0.0f);
  ExpectNear(Vector3(0, -10, 0), spot->direction);
}

TEST_F(SceneGraphTest, NodesPickThroughTheirBoundsDownToTriangles) {
  RefPtr<Node> root(new Node(1, 1));
  RefPtr<TriMesh> mesh = UnitTriangle();
  root->SetChild(0, mesh);
  root->UpdateWorldState(0.0f);
  // A pick skips nodes whose bound the ray misses, so the bounds must be computed from the world
  // state before picking.
  root->ComputeWorldBound();
  std::vector<PickRecord*> results;
  root->Pick(Vector3(0, 0, 5), Vector3(0, 0, -1), results);
  ASSERT_EQ(1u, results.size());
  // Pick fills the list with base pointers. The weights of the corners are found only in the
  // record type of TriMesh.
  auto* hit = dynamic_cast<TriMesh::PickRecord*>(results[0]);
  ASSERT_NE(nullptr, hit);
  EXPECT_NEAR(5.0f, hit->ray_t, kTolerance);
  // The ray passes through the corner at the origin, so the whole weight lies on the first corner.
  EXPECT_NEAR(1.0f, hit->w0, kTolerance);
  EXPECT_EQ(mesh.Get(), hit->picked_object.Get());
  // The records belong to the caller, who must delete them. The list is then cleared, as the next
  // pick adds to it.
  for (PickRecord* r : results) delete r;
  results.clear();
  root->Pick(Vector3(10, 10, 5), Vector3(0, 0, -1), results);
  EXPECT_TRUE(results.empty());
}

// A pick walks triangles as a draw does: each mesh pays the frame for the
// triangles it tests before testing them, and a mesh the frame has no room
// for is not tested. Meshes share one index list whose every triangle the ray
// hits, so the hits count the triangles tested.
TEST_F(SceneGraphTest, APickPaysTheFrameForTheTrianglesItTests) {
  struct Case {
    const char* what;
    int meshes;
    int triangles;  // a mesh
    std::size_t limit;
    std::size_t hits;
  };
  // 64 meshes of 256 triangles would need 16,384 units, so 4,096 pay for exactly 16 meshes. One
  // mesh of 256 against 255 units gives no hit at all, because a mesh pays for all its triangles
  // together.
  const Case cases[] = {
      {"room for every triangle", 4, 256, 4096, 1024},
      {"meshes past the limit are not tested", 64, 256, 4096, 4096},
      {"one mesh past the limit", 1, 256, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(3));
    vertices->GetVector() = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)};
    RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3 * c.triangles));
    for (int i = 0; i < 3 * c.triangles; ++i) (*indices)[i] = i % 3;
    RefPtr<Node> root(new Node(c.meshes, 1));
    for (int m = 0; m < c.meshes; ++m) {
      root->SetChild(m, new TriMesh(3, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, c.triangles, indices, nullptr));
    }
    // The update and the bounds run before the budget is made current, so the budget counts the
    // pick alone.
    root->UpdateWorldState(0.0f);
    root->ComputeWorldBound();
    auto budget = std::make_shared<SceneBudget>("pick.oxa");
    budget->SetFrameWorkLimit(c.limit);
    budget->BeginFrame();
    const ScopedSceneBudget scope(budget);
    std::vector<PickRecord*> results;
    // The point (0.25, 0.25) lies inside the triangle, so each triangle tested gives one hit.
    root->Pick(Vector3(0.25f, 0.25f, 5), Vector3(0, 0, -1), results);
    EXPECT_EQ(c.hits, results.size());
    EXPECT_LE(budget->GetFrameWork(), c.limit);
    for (PickRecord* r : results) delete r;
  }
}

TEST_F(SceneGraphTest, NonFiniteScalesAndRaysPickNothing) {
  RefPtr<TriMesh> mesh = UnitTriangle();
  const float nan = std::nanf("");
  const float inf = INFINITY;
  struct Case {
    const char* what;
    float scale;
    Vector3 origin;
    Vector3 direction;
    std::size_t hits;
  };
  // Comparisons with NaN are false, so a test that only rejects values outside a range would let
  // NaN through as a hit. The finite case shows that the same ray hits when every number is sound.
  const Case cases[] = {
      {"finite", 1.0f, Vector3(0.25f, 0.25f, 5), Vector3(0, 0, -1), 1},
      {"NaN scale", nan, Vector3(0.25f, 0.25f, 5), Vector3(0, 0, -1), 0},
      {"infinite scale", inf, Vector3(0.25f, 0.25f, 5), Vector3(0, 0, -1), 0},
      {"zero scale", 0.0f, Vector3(0.25f, 0.25f, 5), Vector3(0, 0, -1), 0},
      {"NaN origin", 1.0f, Vector3(nan, 0.25f, 5), Vector3(0, 0, -1), 0},
      {"infinite origin", 1.0f, Vector3(0.25f, 0.25f, inf), Vector3(0, 0, -1), 0},
      {"NaN direction", 1.0f, Vector3(0.25f, 0.25f, 5), Vector3(0, nan, -1), 0},
  };
  for (const Case& c : cases) {
    // The scale is written straight into the world state, with no update afterwards that would
    // compute it anew from the local values.
    mesh->world_scale = c.scale;
    std::vector<PickRecord*> results;
    mesh->Pick(c.origin, c.direction, results);
    EXPECT_EQ(c.hits, results.size()) << c.what;
    for (PickRecord* r : results) {
      EXPECT_TRUE(std::isfinite(r->ray_t)) << c.what;
      delete r;
    }
  }
  // The test itself: a NaN corner is a miss.
  float t = 0, w0 = 0, w1 = 0, w2 = 0;
  // The ray's origin and direction stand between the second and the third corner in the argument
  // list.
  EXPECT_FALSE(TriMesh::IntersectRayTriangle(Vector3(nan, 0, 0), Vector3(1, 0, 0), Vector3(0.25f, 0.25f, 5),
                                             Vector3(0, 0, -1), Vector3(0, 1, 0), t, w0, w1, w2));
}

// A stored triangle count past what the index list holds (a damaged stream) is
// walked only as far as the list goes, by picking and by the light vectors.
TEST_F(SceneGraphTest, ReadableTrianglesStopAtTheIndexList) {
  struct Case {
    const char* what;
    int type;
    int quantity;
    int indices;
    int readable;
  };
  const int huge = std::numeric_limits<int>::max();
  // A list needs three entries for each triangle, so 7 entries give 2 and the last one is left
  // over. A strip gives one triangle for each entry after the second: 5 entries give 3, and 2 give
  // none. The huge count must be cut down without first being multiplied by 3, which would
  // overflow an int.
  const Case cases[] = {
      {"list", TriMesh::PT_TRIANGLES, 2, 6, 2},
      {"list, huge count", TriMesh::PT_TRIANGLES, huge, 7, 2},
      {"strip", TriMesh::PT_TRIANGLE_STRIP, 2, 4, 2},
      {"strip, huge count", TriMesh::PT_TRIANGLE_STRIP, huge, 5, 3},
      {"strip of two", TriMesh::PT_TRIANGLE_STRIP, 1, 2, 0},
      {"negative count", TriMesh::PT_TRIANGLES, -5, 6, 0},
      {"lines", TriMesh::PT_LINES, 2, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<TriMesh> mesh = UnitTriangle(c.quantity, c.indices);
    mesh->SetPrimitiveType(c.type);
    EXPECT_EQ(c.readable, mesh->GetReadableTriangleCount());
    mesh->UpdateWorldState(0.0f);
    std::vector<PickRecord*> results;
    mesh->Pick(Vector3(0.25f, 0.25f, 5), Vector3(0, 0, -1), results);
    // The readable count is an upper bound for the hits. For a count of 0, nothing may be picked
    // at all.
    EXPECT_LE(results.size(), static_cast<std::size_t>(c.readable));
    for (PickRecord* r : results) delete r;
  }
}

TEST_F(SceneGraphTest, StringTreesDescribeTheGraph) {
  RefPtr<Node> root(new Node(1, 1));
  root->SetName("root");
  root->SetChild(0, Leaf("leaf"));
  std::unique_ptr<StringTree> tree(root->BuildStringTree(true));
  ASSERT_NE(nullptr, tree);
  // A position of 0 means that the text stands at the very start of the line.
  EXPECT_EQ(0u, tree->GetString(0).find("QsgNode <root>"));
  EXPECT_EQ("grow by = 1", tree->GetString(2));
  ASSERT_GE(tree->GetChildCount(), 2);
  // The leaf is the second child of the tree. The first is not one of the node's own children.
  EXPECT_EQ(0u, tree->GetChild(1)->GetString(0).find("QsgTriMesh <leaf>"));
  EXPECT_GT(tree->GetChild(1)->GetStringCount(), 1);
  // The labels stand as the system has them, the blank ending "active = " included.
  struct Case {
    RefPtr<Object> object;
    const char* text;
  };
  const Case cases[] = {{new Polypoint(), "active =  0"},
                        {new Polyline(), "closed = false"},
                        {new TriMesh(), "triangle quantity = 0"},
                        {new Node(1, 3), "used = 0"}};
  for (const Case& c : cases) {
    std::unique_ptr<StringTree> described(c.object->BuildStringTree(true));
    ASSERT_NE(nullptr, described);
    // The line is looked for at any position but must match exactly, so a change in a label's
    // blanks fails the test while a change in the order of the lines does not.
    bool found = false;
    for (int i = 0; i < described->GetStringCount(); ++i) found = found || described->GetString(i) == c.text;
    EXPECT_TRUE(found) << c.text;
  }
}

}  // namespace
