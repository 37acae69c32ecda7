/*
 * Exercises controllers that combine three float child controllers into one value, either a
 * translation or a rotation from Euler angles. Child builds constant inputs, and Wire links them
 * into the composite's slots, attaches everything and exports parameters under a prepare context.
 * Updates then run inside a pushed render context, and the results are read from the node. Later
 * tests turn to links that form loops, repeated updates within one pass, and deep chains in which
 * several slots name the same composite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/euler_veld_controller.h"
#include "engine/animation/float_veld_controller.h"
#include "engine/animation/ivector3_veld_controller.h"
#include "engine/animation/keyframe_controller.h"
#include "engine/foundation/math_constants.h"
#include "engine/foundation/node.h"
#include "engine/foundation/stream.h"
#include "plugins/scene_player/oxa_param_group.h"
#include "tests/engine/animation/animation_test_support.h"
#include "tests/engine/animation/veld_test_fixture.h"
#include "tests/engine/foundation/engine_test_classes.h"

namespace {

// One constant key: the child's value at any time.
RefPtr<FloatVeldController> Child(int param_id, float value) {
  RefPtr<FloatVeldController> c = new FloatVeldController();
  c->SetHostLink(true);
  c->SetParamId(param_id);
  c->SetKeyType(VeldController::KEY_STEP);
  auto keys = std::make_unique<VeldKeyList>(8, 1);
  // A key here takes 8 bytes, with its time at offset 0 and its value at offset 4. With a single
  // key there is nothing to interpolate.
  keys->SetFloat(0, 4, value);
  c->SetKeys(std::move(keys));
  return c;
}

class CompositeVeldTest : public VeldFixture {
 protected:
  // Attaches the composite to the node and the children (null skips one) to the composite.
  void Wire(Node* node, CompositeVeldController* composite, const std::vector<RefPtr<FloatVeldController>>& children) {
    composite->SetHostLink(true);
    node->AttachController(composite);
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (!children[i]) continue;
      composite->GetChildren()[i] = children[i].Get();
      // The slot only names the child as a source of values; attaching it as a controller is a
      // separate step, and both are done here.
      composite->AttachController(children[i]);
    }
    // Export comes last, once node, composite and children are connected, since the exported group
    // bears the name of the node above them.
    PlayerContext record = Record(PlayerContext::CONTEXT_PREPARE);
    ScopedPlayerContext pushed(&record);
    EXPECT_EQ(composite->ExportHostParameters(&record), 0);
    for (const auto& child : children) {
      if (child) child->ExportHostParameters(&record);
    }
  }

  void SetUp() override {
    VeldFixture::SetUp();
    // Reloaded chains contain TestController objects, so their factory has to be registered before
    // a stream reads them.
    TestController::RegisterTestFactory();
  }

  void UpdateAt(Controller* controller, float seconds) {
    // The record is pushed only for this one call. Update is called on the controller directly, so
    // the node's local values change but its world values are not recomputed.
    PlayerContext record = Record(PlayerContext::CONTEXT_RENDER);
    ScopedPlayerContext pushed(&record);
    controller->Update(seconds);
  }
};

TEST_F(CompositeVeldTest, IVector3WritesItsChildrensValuesAndKeepsAMissingOne) {
  RefPtr<Node> node = new Node();
  node->SetName("Box01");
  RefPtr<IVector3VeldController> position = new IVector3VeldController();
  position->SetName("Position");
  position->SetParamId(1025);
  // The middle slot stays empty, so this value is what Y must still be after the update.
  position->SetY(7.0f);
  std::vector<RefPtr<FloatVeldController>> children = {Child(992, 1.0f), nullptr, Child(994, 3.0f)};
  Wire(node, position, children);
  EXPECT_EQ(m_registry->get_group_count(), 1) << "the children export, grouped under the node";
  EXPECT_STREQ(m_registry->get_group(0)->get_name(), "Box01");
  EXPECT_EQ(m_registry->find_parameter(position->GetId(), 1025), nullptr) << "the composite exports nothing";

  UpdateAt(position, 0.0f);
  EXPECT_EQ(node->local_translate, Vector3(1.0f, 7.0f, 3.0f));
  // Each component is reachable under its child's id, 993 being Y, while the composite's own id
  // yields null.
  EXPECT_EQ(*static_cast<float*>(position->GetUserData(993)), 7.0f);
  EXPECT_EQ(position->GetUserData(1025), nullptr);
  EXPECT_EQ(position->GetKeysY(), nullptr);
  EXPECT_EQ(position->GetKeyTypeX(), VeldController::KEY_STEP);
  EXPECT_EQ(position->GetKeyTypeY(), 0);
}

// v rotated by the axes applied in order, with rotations built here.
Vector3 RotateInOrder(const int axes[3], const double angles[3], Vector3 v) {
  // angles is indexed by axis and not by step: for the order {2, 0, 1} the first turn is around z
  // by angles[2].
  double p[3] = {v.x, v.y, v.z};
  for (int i = 0; i < 3; ++i) {
    const int a = axes[i];
    const double c = std::cos(angles[a]), s = std::sin(angles[a]);
    const int u = (a + 1) % 3, w = (a + 2) % 3;  // right-handed plane of the axis
    // Both coordinates are copied first, because p[u] is overwritten before p[w] is computed from
    // the old pair.
    const double pu = p[u], pw = p[w];
    p[u] = c * pu - s * pw;
    p[w] = s * pu + c * pw;
  }
  return Vector3(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
}

// q v q* by Hamilton products.
Vector3 RotateByQuaternion(const Quaternion& q, const Vector3& v) {
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  const double tw = -x * v.x - y * v.y - z * v.z;
  const double tx = w * v.x + y * v.z - z * v.y;
  const double ty = w * v.y + z * v.x - x * v.z;
  const double tz = w * v.z + x * v.y - y * v.x;
  return Vector3(static_cast<float>(-tw * x + tx * w - ty * z + tz * y),
                 static_cast<float>(-tw * y + ty * w - tz * x + tx * z),
                 static_cast<float>(-tw * z + tz * w - tx * y + ty * x));
}

TEST_F(CompositeVeldTest, EulerOrderingsMatchRotationsAppliedInTurn) {
  // Row k lists the axes that ordering value k must apply, first to last.
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
  const double angles[3] = {0.3, -0.7, 1.1};
  // Two probes that are not parallel pin a rotation down; with a single one, a further turn around
  // that vector would go unnoticed.
  const Vector3 probes[2] = {Vector3(1.0f, 2.0f, 3.0f), Vector3(-0.5f, 0.25f, 1.0f)};
  std::vector<Quaternion> results;
  for (uint8_t ordering = 0; ordering < 6; ++ordering) {
    RefPtr<Node> node = new Node();
    node->SetName("Box01");
    RefPtr<EulerVeldController> euler = new EulerVeldController();
    euler->SetParamId(1026);
    euler->GetOrdering() = ordering;
    Wire(node, euler,
         {Child(992, static_cast<float>(angles[0])), Child(993, static_cast<float>(angles[1])),
          Child(994, static_cast<float>(angles[2]))});
    UpdateAt(euler, 0.0f);
    results.push_back(node->local_rotate);
    for (const Vector3& v : probes) {
      const Vector3 expected = RotateInOrder(orders[ordering], angles, v);
      const Vector3 got = RotateByQuaternion(node->local_rotate, v);
      EXPECT_TRUE(Near(expected, got, 1e-4f))
          << int(ordering) << ": (" << expected.x << ", " << expected.y << ", " << expected.z << ") against (" << got.x
          << ", " << got.y << ", " << got.z << ")";
    }
  }
  // The first and last orderings apply the same angles in reverse order, and these must not give
  // the same rotation.
  EXPECT_NE(results[0], results[5]);
}

TEST_F(CompositeVeldTest, BadOrderingFailsTheLoadAndNamesAreBounded) {
  RefPtr<Node> node = new Node();
  RefPtr<EulerVeldController> euler = new EulerVeldController();
  // Valid orderings are 0 to 5, so 6 is the first bad one. Saving accepts it; the check happens on
  // load.
  euler->GetOrdering() = 6;
  node->AttachController(euler);
  std::vector<uint8_t> data;
  {
    Stream out;
    out.AddTopLevel(node);
    ASSERT_TRUE(out.SaveToBuffer(data));
  }
  Stream in;
  EXPECT_FALSE(in.LoadFromMemory(0, static_cast<int>(data.size()), data.data()));

  EXPECT_STREQ(euler->GetComponentName(2), "? X") << "unnamed";
  euler->SetName("Rotation");
  EXPECT_STREQ(euler->GetComponentName(1), "Rotation Y");
  // The text persists between calls, so this expectation depends on the call just before it.
  EXPECT_STREQ(euler->GetComponentName(9), "Rotation Y") << "another axis keeps the text";
  euler->SetName(std::string(1000, 'r').c_str());
  // A name of 1000 characters plus its suffix is cut to 255 characters.
  EXPECT_EQ(std::string(euler->GetComponentName(0)).size(), 255u);
}

TEST_F(CompositeVeldTest, ChildLinksLeadingBackEndTheUpdateAndTheWalk) {
  RefPtr<Node> node = new Node();
  node->SetName("Box01");
  RefPtr<IVector3VeldController> a = new IVector3VeldController();
  RefPtr<IVector3VeldController> b = new IVector3VeldController();
  a->SetHostLink(true);
  b->SetHostLink(true);
  a->SetParamId(1025);
  node->AttachController(a);
  // The links form a loop from a to b and back, and b also names itself. An update that followed
  // them blindly would never return.
  a->GetChildren()[0] = b.Get();
  b->GetChildren()[0] = a.Get();
  b->GetChildren()[1] = b.Get();
  a->SetX(4.0f);
  UpdateAt(a, 0.0f);
  // The X slot leads through b back to a, so no keyed value arrives and a keeps its own 4.
  EXPECT_EQ(node->local_translate.x, 4.0f);

  // Keyed tracks in both: each range spans what its walk reaches, never the range of a walk in progress.
  RefPtr<FloatVeldController> early = Child(993, 1.0f);
  RefPtr<FloatVeldController> late = Child(994, 2.0f);
  auto times = [](float first, float last) {
    auto keys = std::make_unique<VeldKeyList>(8, 2);
    keys->SetFloat(0, 0, first);
    keys->SetFloat(1, 0, last);
    return keys;
  };
  // These keys replace the constant one, because only their times matter now: early spans 0.5 to 2
  // and late spans 1 to 3.
  early->SetKeys(times(0.5f, 2.0f));
  late->SetKeys(times(1.0f, 3.0f));
  a->GetChildren()[1] = early.Get();
  b->GetChildren()[2] = late.Get();
  struct Walk {
    IVector3VeldController* from;
    float a_min, a_max, b_min, b_max;
  } walks[] = {{a.Get(), 0.5f, 3.0f, 1.0f, 3.0f}, {b.Get(), 0.5f, 2.0f, 0.5f, 3.0f}};
  for (const Walk& w : walks) {
    for (IVector3VeldController* c : {a.Get(), b.Get()}) {
      // A stale range wider than any track, set again before each walk. If a walk read the range
      // of a controller still in progress, -9 or 9 would show up in the results.
      c->SetMinTime(-9.0f);
      c->SetMaxTime(9.0f);
    }
    w.from->UpdateTimeRange();
    EXPECT_EQ(a->GetMinTime(), w.a_min);
    EXPECT_EQ(a->GetMaxTime(), w.a_max);
    EXPECT_EQ(b->GetMinTime(), w.b_min);
    EXPECT_EQ(b->GetMaxTime(), w.b_max);
  }
}

// A keyframe controller and then a composite drive the same field; a node
// updated twice in one pass at one time (as a billboard's children are when
// the scene is drawn twice in a frame) must end both updates placed alike.
TEST_F(CompositeVeldTest, EveryUpdateOfOnePassLeavesTheCompositesResult) {
  const float half = std::sqrt(0.5f);
  for (const bool euler : {false, true}) {
    SCOPED_TRACE(euler ? "Euler" : "IVector3");
    RefPtr<Node> node = new Node();
    node->SetName("Box01");
    RefPtr<KeyframeController> keys = new KeyframeController();
    keys->SetMaxTime(10.0f);
    keys->SetTranslateKeys({0.0f, 1.0f}, {Vector3(0, 0, 0), Vector3(100, 0, -50)});
    keys->SetRotateKeys({0.0f}, {Quaternion(half, 0, half, 0)});
    // Attached before the composite, so the keyframe controller writes first and the composite has
    // the last word on the field they share.
    ASSERT_TRUE(node->AttachController(keys));
    RefPtr<CompositeVeldController> composite;
    if (euler) {
      composite = new EulerVeldController();
      composite->SetParamId(1026);
      Wire(node, composite, {Child(992, 0.0f), Child(993, 0.0f), Child(994, PI / 2.0f)});
    } else {
      composite = new IVector3VeldController();
      composite->SetParamId(1025);
      Wire(node, composite, {Child(992, 2.0f), Child(993, 2.0f), Child(994, 2.0f)});
    }

    // One record covers both updates, which makes them the same pass. If the second update skipped
    // the composite as already done, the keyframe controller's fresh values would be left on the
    // node.
    PlayerContext record = Record(PlayerContext::CONTEXT_RENDER);
    ScopedPlayerContext pushed(&record);
    node->UpdateWorldState(0.5f);
    const Vector3 translate = node->world_translate;
    const Matrix3 rotate = node->world_rotate;
    node->UpdateWorldState(0.5f);
    EXPECT_EQ(translate, node->world_translate);
    EXPECT_TRUE(rotate == node->world_rotate);
    if (euler) {
      // The Euler composite drives rotation only, so the translation is the keyframe's halfway
      // point between (0, 0, 0) and (100, 0, -50).
      EXPECT_VEC3_NEAR(Vector3(50, 0, -25), node->local_translate) << "the keyframe's own";
      const Quaternion quarter_z = Quaternion::FromAxisAngle(Vector3::UNIT_Z, PI / 2.0f);
      EXPECT_NEAR(quarter_z.w, node->local_rotate.w, 1e-5f);
      EXPECT_NEAR(quarter_z.z, node->local_rotate.z, 1e-5f);
    } else {
      // Here the composite replaces the keyframe's (50, 0, -25) with its three constants.
      EXPECT_VEC3_NEAR(Vector3(2, 2, 2), node->local_translate);
    }
  }
}

using MakeComposite = CompositeVeldController* (*)();

// A chain of composites: two slots of each name the next composite and the
// third a counting controller; the last one's three slots all name its
// counter. With held_by_nodes each composite is on a node of its own (a chain
// of nodes) as well; otherwise the composite before it holds it.
RefPtr<Node> CompositeChain(MakeComposite make, int depth, bool held_by_nodes) {
  RefPtr<Node> root(new Node());
  Node* node = root;
  CompositeVeldController* previous = nullptr;
  for (int i = 0; i < depth; ++i) {
    CompositeVeldController* composite = make();
    composite->SetHostLink(true);
    if (previous == nullptr) {
      root->AttachController(composite);
    } else if (held_by_nodes) {
      Node* below = new Node();
      node->AttachChild(below);
      node = below;
      node->AttachController(composite);
    } else {
      previous->AttachController(composite);
    }
    auto* counter = new TestController();
    composite->AttachController(counter);
    // All three slots get the counter first; the next turn of the loop overwrites slots 0 and 1
    // with the next composite, so slot 2 is the one that keeps it. The last composite has no
    // successor and keeps all three.
    for (auto& slot : composite->GetChildren()) slot = counter;
    if (previous != nullptr) previous->GetChildren()[0] = previous->GetChildren()[1] = composite;
    // The next composite is linked from this one, and held by it too unless nodes hold the chain.
    previous = composite;
  }
  return root;
}

// The counters of a chain, from the root's composite down, found through the slots.
std::vector<TestController*> Counters(Node& root) {
  std::vector<TestController*> counters;
  auto* composite = dynamic_cast<CompositeVeldController*>(root.GetFirstController());
  // Slot 0 of the last composite names a counter, which the cast to a composite turns into null,
  // and that ends the walk.
  while (composite != nullptr) {
    counters.push_back(dynamic_cast<TestController*>(composite->GetChildren()[2].Get()));
    composite = dynamic_cast<CompositeVeldController*>(composite->GetChildren()[0].Get());
  }
  return counters;
}

// Covers 96 chains: two kinds, two ways of holding, built or reloaded, depths 1 to 12. Every link
// is doubled, so without a once per pass rule the work would double at each level, reaching 1 + 2
// + 4 + ... = 4095 composite updates at depth 12 through the slots alone.
TEST_F(CompositeVeldTest, NestedCompositesRunOncePerPassHoweverManySlotsNameThem) {
  const struct {
    const char* name;
    MakeComposite make;
  } kinds[] = {
      {"IVector3", []() -> CompositeVeldController* { return new IVector3VeldController(); }},
      {"Euler", []() -> CompositeVeldController* { return new EulerVeldController(); }},
  };
  for (const auto& kind : kinds) {
    for (const bool held_by_nodes : {false, true}) {
      for (const bool reloaded : {false, true}) {
        for (int depth = 1; depth <= 12; ++depth) {
          SCOPED_TRACE(std::string(kind.name) + (held_by_nodes ? ", held by nodes" : ", held by the chain") +
                       (reloaded ? ", reloaded" : ", built") + ", depth " + std::to_string(depth));
          RefPtr<Node> root = CompositeChain(kind.make, depth, held_by_nodes);
          Stream loaded;
          if (reloaded) {
            ASSERT_TRUE(RoundTrip(root, loaded));
            // From here on the test uses the loaded copy, so the doubled links must have survived
            // the stream as links to one shared object.
            root = loaded.GetTopLevel(0)->CastTo<Node>();
            ASSERT_NE(nullptr, root.Get());
          }
          const std::vector<TestController*> counters = Counters(*root);
          ASSERT_EQ(static_cast<std::size_t>(depth), counters.size());
          // Two passes at one time: each runs every composite, and so every counter, once.
          for (int pass = 1; pass <= 2; ++pass) {
            // A new record for each turn starts a new pass. The time stays at 0.5, so the second
            // pass must run everything again even though the clock has not moved.
            PlayerContext record = Record(PlayerContext::CONTEXT_RENDER);
            ScopedPlayerContext pushed(&record);
            root->UpdateWorldState(0.5f);
            int total = 0;
            for (const TestController* counter : counters) {
              ASSERT_NE(nullptr, counter);
              total += counter->updates;
            }
            // The counters are not reset between passes, so the sum accumulates: a chain of depth
            // 12 reads 12 after the first pass and 24 after the second.
            EXPECT_EQ(pass * depth, total);
          }
        }
      }
    }
  }
}

}  // namespace
