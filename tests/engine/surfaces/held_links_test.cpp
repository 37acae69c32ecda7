// Links that hold their object without a count (a joint's node, a goal's
// nodes, skin bones, a composite's children, a portal's region, a
// controller's object): a stream that leaves such an object held by nothing
// frees it, and the link then reads null; nothing follows it afterwards. And
// streams whose counted links close a loop through a controller.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/animation/euler_veld_controller.h"
#include "engine/animation/float_veld_controller.h"
#include "engine/animation/ik_controller.h"
#include "engine/animation/skin_controller.h"
#include "engine/foundation/node.h"
#include "engine/foundation/weak_link.h"
#include "engine/surfaces/portals/convex_region.h"
#include "engine/surfaces/portals/portal.h"
#include "tests/engine/animation/animation_test_support.h"
#include "tests/engine/foundation/engine_test_classes.h"
#include "tests/engine/support/engine_scene_fakes.h"

namespace {

class HeldLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartEngine();
    TestController::RegisterTestFactory();
  }
};

IKController* RootIK(Node& root) {
  return dynamic_cast<IKController*>(root.GetFirstController());
}

// A scene whose root holds, somewhere below it, one object with an uncounted
// link to `lone`; nothing else in the scene holds `lone`.
struct Case {
  const char* what;
  std::function<RefPtr<Node>(Object* lone)> build;
  // The link in the loaded scene; the kind of object `lone` is.
  std::function<Object*(Node& root)> linked;
  std::function<Object*()> make_lone;
};

RefPtr<Node> WithIK(Node* root, IKJoint* joint, IKGoal* goal) {
  joint->allow_trn[0] = joint->allow_rot[1] = true;
  root->AttachController(new IKController({joint}, {goal}, 2, IKController::ROOT_TO_END));
  return root;
}

std::vector<Case> Cases() {
  const auto spatial = [] { return static_cast<Object*>(MakeMesh({Vector3(1, 2, 3)})); };
  return {
      {"joint's node",
       [](Object* lone) {
         Node* root = new Node();
         return WithIK(root, new IKJoint(static_cast<Spatial*>(lone)), new IKGoal(root, root, 1.0f));
       },
       [](Node& root) -> Object* { return RootIK(root)->GetJoint(0)->GetObject(); }, spatial},
      {"goal's target",
       [](Object* lone) {
         Node* root = new Node();
         return WithIK(root, new IKJoint(root), new IKGoal(static_cast<Spatial*>(lone), root, 1.0f));
       },
       [](Node& root) -> Object* { return RootIK(root)->GetGoal(0)->GetTarget(); }, spatial},
      {"goal's effector",
       [](Object* lone) {
         Node* root = new Node();
         return WithIK(root, new IKJoint(root), new IKGoal(root, static_cast<Spatial*>(lone), 1.0f));
       },
       [](Node& root) -> Object* { return RootIK(root)->GetGoal(0)->GetEffector(); }, spatial},
      {"skin bone",
       [](Object* lone) {
         RefPtr<Node> root(new Node());
         RefPtr<TriMesh> mesh(MakeMesh({Vector3(0, 0, 0), Vector3(1, 0, 0)}));
         RefPtr<SkinController> skin(new SkinController());
         skin->AddBone(root, {{0, 1.0f, Vector3(0, 1, 0)}});
         skin->AddBone(static_cast<Spatial*>(lone), {{1, 1.0f, Vector3(1, 1, 0)}});
         mesh->AttachController(skin);
         root->SetChild(0, mesh);
         return root;
       },
       [](Node& root) -> Object* {
         auto* skin = dynamic_cast<SkinController*>(root.GetChild(0)->GetFirstController());
         return skin->GetBone(1);
       },
       spatial},
      {"composite's child",
       [](Object* lone) {
         RefPtr<Node> root(new Node());
         RefPtr<EulerVeldController> euler(new EulerVeldController());
         euler->GetChildren()[1] = static_cast<Controller*>(lone);
         root->AttachController(euler);
         return root;
       },
       [](Node& root) -> Object* {
         Controller* child = dynamic_cast<VeldController*>(root.GetFirstController())->GetChildren()[1];
         return child;
       },
       [] { return static_cast<Object*>(new FloatVeldController()); }},
      {"portal's region",
       [](Object* lone) {
         RefPtr<Node> root(new Node());
         std::vector<Vector3> door = {{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}};
         RefPtr<Portal> portal(new Portal(door, static_cast<ConvexRegion*>(lone), true));
         root->SetChild(0, new ConvexRegion({portal}, MakeMesh({Vector3(0, 0, 0)})));
         return root;
       },
       [](Node& root) -> Object* {
         return dynamic_cast<ConvexRegion*>(root.GetChild(0).Get())->GetPortal(0)->GetAdjacentRegion();
       },
       [] { return static_cast<Object*>(new ConvexRegion({}, MakeMesh({Vector3(0, 0, 0)}))); }},
  };
}

TEST_F(HeldLinksTest, ObjectsHeldOnlyByUncountedLinksAreGoneAfterALoadAndTheLinksReadNull) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const int live = Object::GetLiveObjectCount();
    std::vector<uint8_t> data;
    {
      RefPtr<Object> lone(c.make_lone());
      lone->SetName("lone");
      RefPtr<Node> root = c.build(lone);
      ASSERT_EQ(lone.Get(), c.linked(*root));
      data = SaveBytes(root);
      ASSERT_FALSE(data.empty());
    }
    ASSERT_EQ(live, Object::GetLiveObjectCount());

    // As the scene importer loads a scene: keep the root, then the passes.
    RefPtr<Node> root;
    {
      Stream stream;
      ASSERT_TRUE(stream.LoadFromMemory(0, static_cast<int>(data.size()), data.data()));
      root = stream.GetTopLevel(0)->CastTo<Node>();
      ASSERT_NE(nullptr, root.Get());
      stream.RegisterAll();
      stream.PostLoadAll();
      stream.ClearRegistration();
    }
    EXPECT_EQ(nullptr, c.linked(*root));

    // What a player does with the scene follows no gone link.
    RecordingRenderer renderer;
    RefPtr<Camera> camera(new Camera());
    renderer.SetCamera(camera);
    root->UpdatePreprocessControllers(0.5f);
    root->UpdateWorldState(0.5f);
    root->UpdatePostprocessControllers(0.5f);
    renderer.DrawScene(root);
    EXPECT_EQ(nullptr, root->FindByName("lone"));

    // Saved again, the gone link is written as none.
    Stream again;
    ASSERT_TRUE(RoundTrip(root, again));
    RefPtr<Node> reloaded = again.GetTopLevel(0)->CastTo<Node>();
    ASSERT_NE(nullptr, reloaded.Get());
    EXPECT_EQ(nullptr, c.linked(*reloaded));
  }
}

TEST_F(HeldLinksTest, ALinkOutlivedByItsObjectReadsNullAndFreesItsAnchor) {
  const int live = Object::GetLiveObjectCount();
  RefPtr<Node> node(new Node());
  WeakLink<Spatial> link(node.Get());
  WeakLink<Spatial> copy = link;
  WeakLink<Spatial> moved(std::move(copy));
  EXPECT_EQ(node.Get(), link.Get());
  EXPECT_EQ(node.Get(), moved.Get());
  EXPECT_EQ(nullptr, copy.Get());
  EXPECT_EQ(1, node->GetReferences()) << "a link holds no count";

  // A controller told an object directly, outside that object's chain.
  RefPtr<TestController> controller(new TestController());
  controller->SetObject(node);
  RefPtr<IKJoint> joint(new IKJoint(node));

  node = nullptr;
  EXPECT_EQ(live + 2, Object::GetLiveObjectCount());
  EXPECT_EQ(nullptr, link.Get());
  EXPECT_EQ(nullptr, moved.Get());
  EXPECT_EQ(nullptr, controller->GetObject());
  EXPECT_EQ(nullptr, joint->GetObject());
  joint->UpdateWorldSRT();
  float best = 1.0f;
  EXPECT_FALSE(joint->UpdateLocalT(0, {}, best));

  // Set again, a link follows its new object.
  RefPtr<Node> other(new Node());
  link = other.Get();
  EXPECT_EQ(other.Get(), link.Get());
  link = nullptr;
  EXPECT_EQ(nullptr, link.Get());
}

TEST_F(HeldLinksTest, ALinkToAnObjectOfAnotherClassRefusesTheStream) {
  // A record of another class placed first with the link ID of the linked
  // object: the first of two records with one ID is the one links resolve to.
  std::vector<uint8_t> other;
  {
    RefPtr<CullState> cull(new CullState());
    other = SaveBytes(cull);
  }
  const std::size_t id_at = 4 + 9 + 4 + std::strlen("QsgCullState");
  ASSERT_GT(other.size(), id_at + 4);
  const auto with_other_as = [&other, id_at](uint32_t link_id, const std::vector<uint8_t>& scene) {
    std::vector<uint8_t> data = other;
    for (int b = 0; b < 4; ++b) data[id_at + static_cast<std::size_t>(b)] = static_cast<uint8_t>(link_id >> (8 * b));
    data.insert(data.end(), scene.begin(), scene.end());
    Stream stream;
    return stream.LoadFromMemory(0, static_cast<int>(data.size()), data.data());
  };
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    RefPtr<Object> lone(c.make_lone());
    RefPtr<Node> root = c.build(lone);
    uint32_t lone_id = 0;
    {
      Stream numbering;
      numbering.AddTopLevel(root);
      numbering.RegisterAll();
      lone_id = numbering.GetLinkId(lone);
    }
    ASSERT_NE(0u, lone_id);
    const std::vector<uint8_t> scene = SaveBytes(root);
    EXPECT_TRUE(with_other_as(0x7ffffff0u, scene)) << "an ID of its own";
    EXPECT_FALSE(with_other_as(lone_id, scene));
  }
}

// A stream of the scene-graph fuzzer's corpus, whole; empty when it cannot be read.
std::vector<uint8_t> CorpusStream(const char* name) {
  std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The streams the fuzzer first found this with, whole: each loads with one top
// level object whose joints or bones point at objects the load freed.
TEST_F(HeldLinksTest, FoundStreamsRegisterUpdateAndDrawWithoutFollowingAGoneLink) {
  for (const char* name : {"ik_joint_register", "skin_bone"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> data = CorpusStream(name);
    ASSERT_GT(data.size(), 65536u);
    const std::vector<RefPtr<Object>> tops = LoadTopLevelAsAPlayer(data.data(), data.size());
    ASSERT_FALSE(tops.empty());
    RecordingRenderer renderer;
    RefPtr<Camera> camera(new Camera());
    renderer.SetCamera(camera);
    for (const RefPtr<Object>& top : tops) {
      Spatial* root = top->CastTo<Spatial>();
      if (root == nullptr) continue;
      root->UpdatePreprocessControllers(0.5f);
      root->UpdateWorldState(0.5f);
      root->ComputeWorldBound();
      root->UpdatePostprocessControllers(0.5f);
      renderer.DrawScene(root);
    }
  }
}

// Streams in which an IK joint's or a morph target's first controller is the
// controller holding it: refused, and nothing they made stays alive.
TEST_F(HeldLinksTest, FoundStreamsWhereAControllerHoldsItsOwnHolderAreRefusedAndLeaveNothingAlive) {
  for (const char* name : {"ik_controller_cycle", "morph_controller_cycle"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> data = CorpusStream(name);
    ASSERT_FALSE(data.empty());
    const int live = Object::GetLiveObjectCount();
    {
      Stream stream;
      EXPECT_FALSE(stream.LoadFromMemory(0, static_cast<int>(data.size()), data.data()));
      EXPECT_EQ(0, stream.GetTopLevelCount());
    }
    EXPECT_EQ(live, Object::GetLiveObjectCount());
    EXPECT_TRUE(LoadTopLevelAsAPlayer(data.data(), data.size()).empty());
    EXPECT_EQ(live, Object::GetLiveObjectCount());
  }
}

}  // namespace
