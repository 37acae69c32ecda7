#include "engine/animation/ik_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/foundation/math_constants.h"
#include "engine/foundation/node.h"
#include "engine/foundation/scene_budget.h"
#include "tests/engine/animation/animation_test_support.h"
#include "tests/engine/foundation/engine_test_classes.h"

namespace {

using IKTest = AnimationTest;

// A parentless joint node at the origin that is also the effector of one goal.
struct SlidingJoint {
  RefPtr<Node> node{new Node()};
  RefPtr<Node> target{new Node()};
  RefPtr<IKJoint> joint{new IKJoint(node)};
  RefPtr<IKGoal> goal;
  RefPtr<IKController> controller;

  explicit SlidingJoint(const Vector3& target_at, float weight = 1.0f, int iterations = 1) {
    node->local_rotate = Quaternion::IDENTITY;
    target->world_translate = target_at;
    joint->allow_trn[0] = true;
    goal = new IKGoal(target, node, weight);
    controller = new IKController({joint}, {goal}, iterations, IKController::ROOT_TO_END);
  }
};

TEST_F(IKTest, OneJointSlidesOntoItsTarget) {
  SlidingJoint s(Vector3(2, 0, 0));
  std::vector<RefPtr<IKGoal>> goals{s.goal};
  s.joint->UpdateWorldSRT();
  float best = s.goal->GetSquaredDistance();
  EXPECT_EQ(4.0f, best);
  EXPECT_TRUE(s.joint->UpdateLocalT(0, goals, best));
  EXPECT_EQ(0.0f, best);
  EXPECT_VEC3_NEAR(Vector3(2, 0, 0), s.node->local_translate);
  s.joint->UpdateWorldRT();
  EXPECT_VEC3_NEAR(Vector3(2, 0, 0), s.node->world_translate);

  // The same through the controller.
  SlidingJoint t(Vector3(2, 0, 0));
  t.controller->Update(0.0f);
  EXPECT_VEC3_NEAR(Vector3(2, 0, 0), t.node->local_translate);
  EXPECT_VEC3_NEAR(Vector3(2, 0, 0), t.node->world_translate);
}

TEST_F(IKTest, TranslationStepTable) {
  struct Case {
    const char* what;
    float weight, damp, min_x, max_x;
    int iterations;
    float expected_x;
  };
  const Case cases[] = {
      {"iterations 0 only refresh", 1, 1, -FLT_MAX, FLT_MAX, 0, 0},
      {"weight 0 blocks", 0, 1, -FLT_MAX, FLT_MAX, 1, 0},
      {"limit stops at the limit", 1, 1, -FLT_MAX, 0.5f, 1, 0.5f},
      {"limit reducing the step to 0 refuses", 1, 1, -FLT_MAX, 0.0f, 1, 0},
      {"damping halves", 1, 0.5f, -FLT_MAX, FLT_MAX, 1, 1},
      {"damping halves each sweep", 1, 0.5f, -FLT_MAX, FLT_MAX, 2, 1.5f},
      {"damping 1 or more is whole", 1, 3, -FLT_MAX, FLT_MAX, 1, 2},
  };
  for (const Case& c : cases) {
    SlidingJoint s(Vector3(2, 0, 0), c.weight, c.iterations);
    s.node->local_translate = Vector3(0, 0, 0);
    s.joint->damp_trn[0] = c.damp;
    s.joint->SetTranslationLimits(0, c.min_x, c.max_x);
    s.controller->Update(0.0f);
    EXPECT_FLOAT_EQ(c.expected_x, s.node->local_translate.x) << c.what;
    EXPECT_FLOAT_EQ(c.expected_x, s.node->world_translate.x) << c.what;
  }
  // No goals: every step is refused.
  RefPtr<Node> node(new Node());
  RefPtr<IKJoint> joint(new IKJoint(node));
  joint->allow_trn[0] = joint->allow_rot[2] = true;
  RefPtr<IKController> none(new IKController({joint}, {}, 5, IKController::END_TO_ROOT));
  none->Update(0.0f);
  EXPECT_VEC3_NEAR(Vector3(0, 0, 0), node->local_translate);
}

// Each sweep takes the frame's vertices, one a joint and goal: past the
// frame's room the solve stops where it is.
TEST_F(IKTest, SweepsStopWhereTheFrameHasNoRoom) {
  const struct Case {
    std::size_t room;
    float expected_x;
  } cases[] = {{100, 1.5f}, {1, 1.0f}, {0, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    auto budget = std::make_shared<SceneBudget>("arm.oxa");
    budget->SetFrameWorkLimit(c.room);
    const ScopedSceneBudget scope(budget);
    SlidingJoint s(Vector3(2, 0, 0), 1.0f, 2);
    s.node->local_translate = Vector3(0, 0, 0);
    s.joint->damp_trn[0] = 0.5f;
    s.controller->Update(0.0f);
    EXPECT_FLOAT_EQ(c.expected_x, s.node->local_translate.x);
  }
}

// One joint named in every slot of the chain: a step accepted at slot j
// refreshes the joints from j on, and the frame pays for each of them first.
TEST_F(IKTest, AcceptedStepsPayForTheJointsTheyRefresh) {
  constexpr std::size_t kSlots = 4096;
  const struct Case {
    const char* what;
    int order;
    std::size_t room;
    std::size_t expected_work;  // 0: the frame is spent
    float expected_x;
  } cases[] = {
      // The first slot visited moves the joint onto its target; no later step improves on it.
      {"root first refreshes every slot", IKController::ROOT_TO_END, 1 << 20, 2 * kSlots, 2.0f},
      {"end first refreshes the last slot", IKController::END_TO_ROOT, 1 << 20, kSlots + 1, 2.0f},
      {"no room for the refresh", IKController::ROOT_TO_END, 2 * kSlots - 1, 0, 2.0f},
      {"no room for the sweep", IKController::ROOT_TO_END, kSlots - 1, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto budget = std::make_shared<SceneBudget>("arm.oxa");
    budget->SetFrameWorkLimit(c.room);
    const ScopedSceneBudget scope(budget);
    SlidingJoint s(Vector3(2, 0, 0));
    s.node->local_translate = Vector3(0, 0, 0);
    RefPtr<IKController> controller(
        new IKController(std::vector<RefPtr<IKJoint>>(kSlots, s.joint), {s.goal}, 1, c.order));
    controller->Update(0.0f);
    EXPECT_FLOAT_EQ(c.expected_x, s.node->local_translate.x);
    if (c.expected_work == 0) {
      EXPECT_TRUE(budget->IsFrameSpent());
      EXPECT_LE(budget->GetFrameWork(), c.room);
    } else {
      EXPECT_EQ(c.expected_work, budget->GetFrameWork()) << "a unit a joint and goal, and one a joint refreshed";
      EXPECT_FLOAT_EQ(c.expected_x, s.node->world_translate.x);
    }
  }
}

TEST_F(IKTest, VisitingOrderPicksTheFirstJointToMove) {
  for (int order : {IKController::END_TO_ROOT, IKController::ROOT_TO_END}) {
    RefPtr<Node> root(new Node());
    RefPtr<Node> tip(new Node());
    root->local_rotate = tip->local_rotate = Quaternion::IDENTITY;
    root->AttachChild(tip);
    RefPtr<Node> target(new Node());
    target->world_translate = Vector3(3, 0, 0);
    RefPtr<IKJoint> j0(new IKJoint(root));
    RefPtr<IKJoint> j1(new IKJoint(tip));
    j0->allow_trn[0] = j1->allow_trn[0] = true;
    RefPtr<IKController> c(new IKController({j0, j1}, {new IKGoal(target, tip, 1.0f)}, 1, order));
    c->Update(0.0f);
    // The first visited joint reaches the target; the other step is refused.
    const bool root_first = order == IKController::ROOT_TO_END;
    EXPECT_FLOAT_EQ(root_first ? 3.0f : 0.0f, root->local_translate.x) << order;
    EXPECT_FLOAT_EQ(root_first ? 0.0f : 3.0f, tip->local_translate.x) << order;
    // The joints below a changed one are refreshed.
    EXPECT_VEC3_NEAR(Vector3(3, 0, 0), tip->world_translate);
  }
}

TEST_F(IKTest, RotationStepTurnsTheNodeAboutTheParentFrameAxis) {
  // A fixed parent turned a quarter about x, a joint at (0, 0, 0) below it
  // allowed to turn about its parent's z, and an arm of length 1 along the
  // joint's x. The parent's z points along world -y.
  RefPtr<Node> parent(new Node());
  parent->local_rotate = Quaternion::FromAxisAngle(Vector3::UNIT_X, HALF_PI);
  RefPtr<Node> shoulder(new Node());
  shoulder->local_rotate = Quaternion::IDENTITY;
  RefPtr<Node> hand(new Node());
  hand->local_rotate = Quaternion::IDENTITY;
  hand->local_translate = Vector3(1, 0, 0);
  parent->AttachChild(shoulder);
  shoulder->AttachChild(hand);
  RefPtr<Node> target(new Node());
  target->world_translate = Vector3(0, 0, 1);  // a quarter turn about world -y from (1, 0, 0)

  RefPtr<IKJoint> fixed(new IKJoint(parent));
  RefPtr<IKJoint> turning(new IKJoint(shoulder));
  turning->allow_rot[2] = true;
  RefPtr<IKJoint> end(new IKJoint(hand));
  RefPtr<IKController> c(
      new IKController({fixed, turning, end}, {new IKGoal(target, hand, 1.0f)}, 1, IKController::END_TO_ROOT));
  c->Update(0.0f);
  EXPECT_VEC3_NEAR(Vector3(0, 0, 1), hand->world_translate);
  // The stored local rotation is a quarter turn about the shoulder's local z.
  const Quaternion expected = Quaternion::FromAxisAngle(Vector3::UNIT_Z, HALF_PI);
  const float same = std::fabs(expected.Dot(shoulder->local_rotate));
  EXPECT_NEAR(1.0f, same, 1e-5f);

  // A limit of 30 degrees about z stops the turn there.
  shoulder->local_rotate = Quaternion::IDENTITY;
  turning->SetRotationLimits(2, -PI / 6.0f, PI / 6.0f);
  c->Update(0.0f);
  EXPECT_VEC3_NEAR(Vector3(std::cos(PI / 6.0f), 0, std::sin(PI / 6.0f)), hand->world_translate);
}

TEST_F(IKTest, TwoBoneArmReachesAMovingTarget) {
  RefPtr<Node> shoulder(new Node());
  RefPtr<Node> elbow(new Node());
  RefPtr<Node> hand(new Node());
  for (Node* n : {shoulder.Get(), elbow.Get(), hand.Get()}) n->local_rotate = Quaternion::IDENTITY;
  elbow->local_translate = Vector3(1, 0, 0);
  hand->local_translate = Vector3(1, 0, 0);
  shoulder->AttachChild(elbow);
  elbow->AttachChild(hand);
  RefPtr<Node> target(new Node());
  RefPtr<IKJoint> j0(new IKJoint(shoulder));
  RefPtr<IKJoint> j1(new IKJoint(elbow));
  RefPtr<IKJoint> j2(new IKJoint(hand));
  j0->allow_rot[2] = j1->allow_rot[2] = true;
  RefPtr<IKController> c(
      new IKController({j0, j1, j2}, {new IKGoal(target, hand, 1.0f)}, 20, IKController::END_TO_ROOT));
  for (float angle : {0.3f, 1.2f, 2.5f}) {
    target->world_translate = Vector3(1.5f * std::cos(angle), 1.5f * std::sin(angle), 0);
    c->Update(0.0f);
    EXPECT_LT((hand->world_translate - target->world_translate).Length(), 0.05f) << angle;
  }
}

// An elbow held folded about 100 degrees while the target sways: every
// accepted turn is written as a rotation (unit quaternion), so a rotation a
// little off unit length (as float rounding leaves one) is mended, not
// amplified until the bones stretch.
TEST_F(IKTest, FoldedArmKeepsUnitRotationsOverManyUpdates) {
  RefPtr<Node> shoulder(new Node());
  RefPtr<Node> elbow(new Node());
  RefPtr<Node> hand(new Node());
  elbow->local_translate = Vector3(1, 0, 0);
  elbow->local_rotate = Quaternion(0.64f, 0.0f, 0.0f, -0.775f);
  hand->local_translate = Vector3(1, 0, 0);
  shoulder->AttachChild(elbow);
  elbow->AttachChild(hand);
  RefPtr<Node> target(new Node());
  RefPtr<IKJoint> j0(new IKJoint(shoulder));
  RefPtr<IKJoint> j1(new IKJoint(elbow));
  RefPtr<IKJoint> j2(new IKJoint(hand));
  j0->allow_rot[2] = j1->allow_rot[2] = true;
  RefPtr<IKController> c(
      new IKController({j0, j1, j2}, {new IKGoal(target, hand, 1.0f)}, 24, IKController::END_TO_ROOT));
  for (int i = 0; i < 400; ++i) {
    const float angle = std::sin(0.05f * static_cast<float>(i));
    const float reach = 1.2f + 0.1f * std::sin(0.3f * static_cast<float>(i));
    target->world_translate = Vector3(reach * std::cos(angle), reach * std::sin(angle), 0);
    c->Update(0.0f);
  }
  for (const Node* n : {shoulder.Get(), elbow.Get()}) {
    EXPECT_NEAR(1.0f, std::sqrt(n->local_rotate.Dot(n->local_rotate)), 1e-4f);
  }
  EXPECT_NEAR(1.0f, (hand->world_translate - elbow->world_translate).Length(), 1e-3f);
  EXPECT_LT((hand->world_translate - target->world_translate).Length(), 0.05f);
}

TEST_F(IKTest, SharedGoalIsReleasedNotFreedTwice) {
  const int live = Object::GetLiveObjectCount();
  {
    RefPtr<Node> node(new Node());
    RefPtr<IKGoal> goal(new IKGoal(node, node, 1.0f));
    RefPtr<IKController> a(new IKController({new IKJoint(node)}, {goal}, 1, 0));
    RefPtr<IKController> b(new IKController({}, {goal}, 1, 0));
    a = nullptr;
    EXPECT_EQ(2, goal->GetReferences());
    b = nullptr;
    EXPECT_EQ(1, goal->GetReferences());
  }
  EXPECT_EQ(live, Object::GetLiveObjectCount());
}

TEST_F(IKTest, StreamRoundTripAndBadRecords) {
  RefPtr<Node> root(new Node());
  RefPtr<Node> tip(new Node());
  root->AttachChild(tip);
  RefPtr<IKJoint> joint(new IKJoint(tip));
  joint->allow_trn[1] = true;
  joint->allow_rot[2] = true;
  joint->SetTranslationLimits(1, -2.0f, 3.0f);
  joint->damp_rot = Vector3(0.5f, 0.25f, 0.125f);
  RefPtr<IKController> c(new IKController({joint}, {new IKGoal(root, tip, 0.75f)}, 7, IKController::ROOT_TO_END));
  root->AttachController(c);

  Stream loaded;
  ASSERT_TRUE(RoundTrip(root, loaded));
  Node* copy = loaded.GetTopLevel(0)->CastTo<Node>();
  ASSERT_NE(nullptr, copy);
  auto* copy_c = copy->GetFirstController()->CastTo<IKController>();
  ASSERT_NE(nullptr, copy_c);
  EXPECT_EQ(7, copy_c->GetIterations());
  EXPECT_EQ(IKController::ROOT_TO_END, copy_c->GetOrder());
  ASSERT_EQ(1, copy_c->GetJointQuantity());
  ASSERT_EQ(1, copy_c->GetGoalQuantity());
  const IKJoint* j = copy_c->GetJoint(0);
  EXPECT_EQ(copy->GetChild(0).Get(), j->GetObject());
  EXPECT_TRUE(j->allow_trn[1]);
  EXPECT_FALSE(j->allow_trn[0]);
  EXPECT_TRUE(j->allow_rot[2]);
  EXPECT_EQ(3.0f, j->max_trn.y);
  EXPECT_EQ(0.125f, j->damp_rot.z);
  EXPECT_EQ(0.75f, copy_c->GetGoal(0)->GetWeight());
  EXPECT_EQ(copy, copy_c->GetGoal(0)->GetTarget());

  // A joint quantity past the data fails the load; links to nothing leave
  // empty entries that an update steps over.
  StreamBytes huge;
  huge.Frame("QsgIKController", 1, "", 1, 0, true);
  huge.Int(0).Float(0).Float(0).Float(0).Float(1).Int(1).UInt(0).UInt(0);
  StreamBytes dangling = huge;
  huge.Int(1 << 30).Int(0).Int(1).Int(0);
  Stream bad;
  EXPECT_FALSE(bad.LoadFromMemory(0, huge.Size(), huge.Data()));
  dangling.Int(2).Int(1).Int(3).Int(0).UInt(77).UInt(78).UInt(79);
  Stream loose;
  ASSERT_TRUE(loose.LoadFromMemory(0, dangling.Size(), dangling.Data()));
  auto* lone = loose.GetTopLevel(0)->CastTo<IKController>();
  ASSERT_NE(nullptr, lone);
  EXPECT_EQ(nullptr, lone->GetJoint(0));
  EXPECT_EQ(nullptr, lone->GetGoal(0));
  EXPECT_FALSE(lone->Update(0.0f));
}

}  // namespace
