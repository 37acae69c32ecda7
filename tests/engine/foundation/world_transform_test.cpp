/*
 * Checks world transforms, bounds, level-of-detail choice and controller counts of scene trees
 * against simple reference computations. Random trees come from a seeded picker, are updated by
 * the engine's passes and are then compared with values worked out recursively from the local
 * fields. Those comparisons are bit for bit, so the references must keep the engine's order of
 * floating-point operations as well as its mathematics. Smaller scenes with values that can be
 * followed by hand cover scale, reparenting and distance. The controller tests compare the
 * maintained counts with a full walk and then check that the passes still reach controllers deep
 * in a tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/camera.h"
#include "engine/foundation/dlod_node.h"
#include "engine/foundation/node.h"
#include "engine/foundation/transform_composer.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/support/engine_scene_fakes.h"

namespace {

// The world matrix as the plain chain of 4 x 4 products computes it.
Matrix4 ComposeByProducts(const Matrix4& base, const Vector3& t, const Quaternion& q, const Vector3& s,
                          const Quaternion& qs) {
  // Builds base * translation * rotation and then applies the scale in the frame turned by qs.
  // Regrouping the products could change the rounding and break the bit comparisons that use this
  // result.
  Matrix4 m = Matrix4::Multiply(base, Matrix4::Translation(t));
  m = Matrix4::Multiply(m, Matrix4::FromMatrix3(Quaternion::ToRotationMatrix(q)));
  Matrix4::ScaleInRotatedFrame(qs, m, s);
  return m;
}

// Takes the largest signed component, not the largest magnitude: (1, 3, 2) gives 3 and (-1, 1, 1)
// gives 1.
float LargestScale(const Vector3& s) {
  return std::max(s.x, std::max(s.y, s.z));
}

// Stricter than ==: 0.0 and -0.0 differ here, while two NaNs with the same bits are equal. Padding
// would be compared too, so T should have none.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Values from which the random trees draw their fields: exact zeros of both
// signs, ones, awkward magnitudes and quarter turns whose matrices hold zeros.
class FieldPicker {
 public:
  // A fixed seed repeats the same draws, so a failing seed can be run again. Adding or removing a
  // draw anywhere shifts all later ones.
  explicit FieldPicker(unsigned seed) : m_random(seed) {}

  float Scalar() {
    static const float kValues[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -2.25f, 3e-3f, -1e-30f, 1e20f, 7.0f};
    if (Chance(0.5)) return Uniform(-10.0f, 10.0f);
    return kValues[Index(sizeof kValues / sizeof kValues[0])];
  }

  Vector3 Translate() {
    if (Chance(0.3)) return Vector3(0.0f, 0.0f, 0.0f);
    // C++ leaves the order of these three draws open, so compilers may swap components. The tests
    // stay valid because the expected values are computed from the fields as stored.
    return Vector3(Scalar(), Scalar(), Scalar());
  }

  Vector3 Scale() {
    // Overall half of the scales are exactly one, 0.5 * 0.3 = 15% are (2, 1, 1), and the remaining
    // 35% are drawn component by component.
    if (Chance(0.5)) return Vector3(1.0f, 1.0f, 1.0f);
    if (Chance(0.3)) return Vector3(2.0f, 1.0f, 1.0f);
    return Vector3(Scalar(), Scalar(), Scalar());
  }

  Quaternion Rotation() {
    const float h = std::sqrt(0.5f);
    static const Quaternion kValues[] = {Quaternion(0.0f, 0.0f, 0.0f, 0.0f),    Quaternion(1.0f, 0.0f, 0.0f, 0.0f),
                                         Quaternion(1.0f, -0.0f, -0.0f, -0.0f), Quaternion(-0.0f, 0.0f, 0.0f, 0.0f),
                                         Quaternion(-1.0f, 0.0f, 0.0f, 0.0f),   Quaternion(0.5f, 0.0f, 0.0f, 0.0f),
                                         Quaternion(1e-20f, 0.0f, 0.0f, 0.0f),  Quaternion(0.0f, 1.0f, 0.0f, 0.0f),
                                         Quaternion(0.0f, 0.0f, -1.0f, 0.0f)};
    // Picks 0 to 8 index the table, whose length the check below must match; 9 and 10 are quarter
    // turns, 11 is a quaternion of arbitrary length, and 12 and 13 are turns about a random unit
    // axis.
    const int pick = Index(14);
    if (pick < 9) return kValues[pick];
    if (pick == 9) return Quaternion(h, 0.0f, 0.0f, h);
    if (pick == 10) return Quaternion(h, -h, 0.0f, -0.0f);
    if (pick == 11) return Quaternion(Uniform(-2, 2), Uniform(-2, 2), Uniform(-2, 2), Uniform(-2, 2));
    Vector3 axis(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
    axis.Normalize();
    return Quaternion::FromAxisAngle(axis, Uniform(-4, 4));
  }

  bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < p; }
  // Gives 0 to n - 1. n must not be zero, so callers with a list that may be empty check it first.
  int Index(std::size_t n) { return static_cast<int>(m_random() % n); }
  float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_random); }

 private:
  std::mt19937 m_random;
};

// Without offsets the offset fields are left untouched, so they keep the values the object was
// built with.
void Randomize(Spatial& s, FieldPicker& pick, bool with_offset) {
  s.local_translate = pick.Translate();
  s.local_rotate = pick.Rotation();
  s.local_scale = pick.Scale();
  s.local_scale_rotation = pick.Chance(0.6) ? Quaternion::ZERO : pick.Rotation();
  if (with_offset) {
    s.offset_translate = pick.Translate();
    s.offset_rotate = pick.Rotation();
    s.offset_scale = pick.Scale();
    s.offset_scale_rotation = pick.Chance(0.6) ? Quaternion::ZERO : pick.Rotation();
  }
}

// Adds each node to all before its descendants. The entries are plain pointers, so the caller must
// hold the returned root for as long as it uses them.
RefPtr<Node> BuildTree(FieldPicker& pick, int depth, std::vector<Spatial*>& all) {
  RefPtr<Node> node(new Node(0, 1));
  all.push_back(node);
  const int children = 1 + pick.Index(3);
  for (int i = 0; i < children; ++i) {
    if (pick.Chance(0.2)) {
      // The index is one beyond the current quantity, so the walks over children also have to step
      // over null slots.
      node->SetChild(node->GetQuantity() + 1, nullptr);  // an empty slot
    }
    if (depth > 0 && pick.Chance(0.6)) {
      node->AttachChild(BuildTree(pick, depth - 1, all));
    } else {
      RefPtr<TriMesh> leaf(new TriMesh());
      // The mesh has no vertices, so its model bound is set by hand, with a radius from 0 to 3.
      leaf->model_bound = BoundingSphere(Vector3(pick.Scalar(), pick.Scalar(), pick.Scalar()), pick.Uniform(0, 3));
      all.push_back(leaf);
      node->AttachChild(leaf);
    }
  }
  return node;
}

// Reference values for one object: the two world matrices, the bound, and the separate rotation,
// translation and single scale factor that the engine keeps beside the matrices.
struct Expected {
  Matrix4 world;
  Matrix4 with_offset;
  BoundingSphere bound;
  Matrix3 rotate;
  Vector3 translate;
  float scale;
};

// The expected world state of the subtree, computed the straightforward way.
void ComputeExpected(const Spatial& s, const Spatial* parent, std::map<const Spatial*, Expected>& out) {
  // The parent's entry must already be in out, because this object's values are built from it.
  Expected e;
  const Matrix4 base = parent != nullptr ? out[parent].world : Matrix4::IDENTITY;
  e.world = ComposeByProducts(base, s.local_translate, s.local_rotate, s.local_scale, s.local_scale_rotation);
  // The offset is applied on top of this object's own world matrix. Children start from world and
  // not from with_offset, so an offset is not passed down.
  e.with_offset =
      ComposeByProducts(e.world, s.offset_translate, s.offset_rotate, s.offset_scale, s.offset_scale_rotation);
  const Matrix3 local = Quaternion::ToRotationMatrix(s.local_rotate);
  if (parent != nullptr) {
    const Expected& p = out[parent];
    e.rotate = Matrix3::Multiply(p.rotate, local);
    // The parent's scale is one factor for all axes, so this can differ from the matrix under
    // uneven scales. With a parent scaled (1, 3, 2), a child at x = 1 lies 3 units away here but 1
    // unit away in the matrix.
    e.translate = p.scale * Matrix3::MultiplyVector(p.rotate, s.local_translate) + p.translate;
    e.scale = p.scale * LargestScale(s.local_scale);
  } else {
    e.rotate = local;
    e.translate = s.local_translate;
    e.scale = LargestScale(s.local_scale);
  }
  // Stored before the loop over children, since the recursive calls look up this entry as their
  // parent.
  out[&s] = e;
  if (const Node* node = dynamic_cast<const Node*>(&s)) {
    // The first child's bound is copied and later ones are merged into it, so the initial bound of
    // the entry does not enter the result. The children are merged in slot order, which matters
    // for the exact bits.
    bool first = true;
    for (int i = 0; i < node->GetQuantity(); ++i) {
      RefPtr<Spatial> child = node->GetChild(i);
      if (!child) continue;
      ComputeExpected(*child, &s, out);
      if (first) {
        out[&s].bound = out[child.Get()].bound;
        first = false;
      } else {
        out[&s].bound.Merge(out[child.Get()].bound);
      }
    }
  } else {
    const Geometry& g = dynamic_cast<const Geometry&>(s);
    // A leaf's bound is its model bound under the leaf's own local transform; the transforms of
    // its ancestors do not enter.
    out[&s].bound = g.model_bound.Transform(local, s.local_translate, LargestScale(s.local_scale));
  }
}

class WorldTransformTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
};

TEST_F(WorldTransformTest, UpdatePassGivesTheBitsOfThePlainProductChain) {
  // Many random trees: with and without offsets, some with infinities and NaNs.
  struct Case {
    unsigned seed;
    bool offsets;
    bool non_finite;
  };
  std::vector<Case> cases;
  // Even seeds use offsets and multiples of 6 also get non-finite values, which makes 30 and 10 of
  // the 60 cases. Every non-finite case therefore has offsets too.
  for (unsigned seed = 1; seed <= 60; ++seed) cases.push_back(Case{seed, seed % 2 == 0, seed % 6 == 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    FieldPicker pick(c.seed);
    std::vector<Spatial*> all;
    RefPtr<Node> root = BuildTree(pick, 4, all);
    // The same tree is updated three times with new fields, so a value wrongly kept from an
    // earlier frame shows up as a mismatch.
    for (int frame = 0; frame < 3; ++frame) {
      for (Spatial* s : all) Randomize(*s, pick, c.offsets);
      if (c.non_finite) {
        const float bad[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
        // Written after Randomize, which would otherwise overwrite them. The next frame draws all
        // these fields again, so bad values do not pile up.
        all[static_cast<std::size_t>(pick.Index(all.size()))]->local_translate.y = bad[pick.Index(3)];
        all[static_cast<std::size_t>(pick.Index(all.size()))]->local_rotate.w = bad[pick.Index(3)];
        all[static_cast<std::size_t>(pick.Index(all.size()))]->offset_scale.z = bad[pick.Index(3)];
      }
      root->UpdateWorldState(0.0f);
      root->ComputeWorldBound();
      std::map<const Spatial*, Expected> expected;
      ComputeExpected(*root, nullptr, expected);
      for (std::size_t i = 0; i < all.size(); ++i) {
        const Spatial& s = *all[i];
        const Expected& e = expected[&s];
        SCOPED_TRACE(i);
        EXPECT_TRUE(SameBits(e.world, s.world_matrix));
        EXPECT_TRUE(SameBits(e.with_offset, s.world_matrix_with_offset));
        EXPECT_TRUE(SameBits(e.bound, s.bound));
        // With infinities or NaNs in the tree, only the matrices and the bound are compared.
        if (!c.non_finite) {
          EXPECT_TRUE(SameBits(e.rotate, s.world_rotate));
          EXPECT_TRUE(SameBits(e.translate, s.world_translate));
          EXPECT_TRUE(SameBits(e.scale, s.world_scale));
        }
      }
    }
  }
}

TEST_F(WorldTransformTest, ComposerMatchesProductsOnSignedZeroEdges) {
  // A parent whose rows hold negative zeros, under factors that are exactly
  // the identity and under ones that are not.
  Matrix4 base(-0.0f, -1.0f, -0.0f, -3.0f, 0.0f, -0.0f, -2.0f, 0.0f, -0.0f, -0.0f, -0.0f, -0.0f, 0, 0, 0, 1);
  // With the rotations used twice, the lists give 3 * 4 * 3 * 4 = 144 combinations of exact
  // identities, near identities with a negative zero, and real changes.
  const Vector3 translates[] = {Vector3(0, 0, 0), Vector3(-0.0f, 0, 0), Vector3(1, -0.0f, 2)};
  const Quaternion rotations[] = {Quaternion::ZERO, Quaternion::IDENTITY, Quaternion(1, -0.0f, 0, 0),
                                  Quaternion(0, 0, 1, 0)};
  const Vector3 scales[] = {Vector3(1, 1, 1), Vector3(-0.0f, 1, 2), Vector3(-1, 1, 1)};
  for (const Vector3& t : translates) {
    for (const Quaternion& q : rotations) {
      for (const Vector3& s : scales) {
        for (const Quaternion& qs : rotations) {
          Matrix4 out;
          TransformComposer::Compose(base, t, q, s, qs, out);
          EXPECT_TRUE(SameBits(ComposeByProducts(base, t, q, s, qs), out));
        }
      }
    }
  }
  // The shortcuts must match a real product by the identity, which is not a plain copy: for (-0,
  // -1, 2) the sum for x is -0 + -0 + 0 = +0, so returning the input unchanged would fail the bit
  // comparison.
  const Matrix3 rotate(-0.0f, -1, -0.0f, 0, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f);
  EXPECT_TRUE(SameBits(Matrix3::Multiply(rotate, Matrix3::IDENTITY), TransformComposer::TimesIdentity(rotate)));
  for (const Vector3& v : {Vector3(-0.0f, -0.0f, -0.0f), Vector3(-0.0f, -1, 2), Vector3(0, -0.0f, -0.0f)}) {
    EXPECT_TRUE(SameBits(Matrix3::MultiplyVector(Matrix3::IDENTITY, v), TransformComposer::IdentityTimes(v)));
  }
}

TEST_F(WorldTransformTest, WorldTripleFollowsTheAncestors) {
  // Parent turned a quarter about z, scaled (1, 3, 2), moved to (5, 0, 0);
  // the child one unit along x, scaled 2, turned a quarter about x.
  const float h = std::sqrt(0.5f);
  RefPtr<Node> root(new Node(1, 1));
  root->local_translate = Vector3(5, 0, 0);
  root->local_rotate = Quaternion(h, 0, 0, h);
  root->local_scale = Vector3(1, 3, 2);
  RefPtr<Node> child(new Node(1, 1));
  child->local_translate = Vector3(1, 0, 0);
  child->local_scale = Vector3(2, 2, 2);
  child->local_rotate = Quaternion(h, h, 0, 0);
  root->SetChild(0, child);
  RefPtr<TriMesh> leaf(new TriMesh());
  leaf->local_translate = Vector3(0, 1, 0);
  child->SetChild(0, leaf);
  root->UpdateWorldState(0.0f);

  // The root takes its largest component, 3. The child multiplies it by 2 to get 6, and the leaf,
  // at scale one, keeps 6.
  EXPECT_FLOAT_EQ(3.0f, root->world_scale);
  EXPECT_FLOAT_EQ(6.0f, child->world_scale);
  EXPECT_FLOAT_EQ(6.0f, leaf->world_scale);
  // The root's quarter turn takes the child's (1, 0, 0) to (0, 1, 0); scaled by 3 and moved by (5,
  // 0, 0) it is (5, 3, 0).
  const Vector3 expect_child(5, 3, 0);
  const Vector3 expect_leaf(5, 3, 6);  // child's y turns to z, scaled by 6
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(expect_child[k], child->world_translate[k], 1e-5f);
    EXPECT_NEAR(expect_leaf[k], leaf->world_translate[k], 1e-5f);
  }
  // Model x of the leaf points along world y.
  const Vector3 x = Matrix3::MultiplyVector(leaf->world_rotate, Vector3(1, 0, 0));
  EXPECT_NEAR(0.0f, x.x, 1e-6f);
  EXPECT_NEAR(1.0f, x.y, 1e-6f);
  EXPECT_NEAR(0.0f, x.z, 1e-6f);

  // Detached, the child is a root again: its triple is its own.
  root->DetachChildAt(0);
  // World values change only when an update pass runs, so the child is updated again before its
  // own triple is checked.
  child->UpdateWorldState(0.0f);
  EXPECT_FLOAT_EQ(2.0f, child->world_scale);
  EXPECT_TRUE(SameBits(Vector3(1, 0, 0), child->world_translate));
}

TEST_F(WorldTransformTest, LevelOfDetailMeasuresFromTheWorldPlaceOfItsNode) {
  // Under a parent moved to (100, 0, 0) and scaled 2, model distances 0-10
  // and 10-20 become world distances 0-20 and 20-40 from (100, 0, 0).
  RefPtr<Node> root(new Node(1, 1));
  root->local_translate = Vector3(100, 0, 0);
  root->local_scale = Vector3(2, 2, 2);
  RefPtr<DlodNode> lod(new DlodNode(2, 1));
  lod->SetChild(0, new TriMesh());
  lod->SetChild(1, new TriMesh());
  lod->SetModelDistance(0, 0, 10);
  lod->SetModelDistance(1, 10, 20);
  root->SetChild(0, lod);
  // Has to run before SelectChild, since the node's world place and scale come from this pass.
  root->UpdateWorldState(0.0f);
  RefPtr<Camera> camera(new Camera());
  const struct {
    float z;
    int expected;
  } kCases[] = {{15, 0}, {30, 1}, {45, -1}};
  // The camera shares x and y with the node, so z is the distance: 15 lies within 0-20, 30 within
  // 20-40, and 45 is past both ranges, which leaves no active child (-1).
  for (const auto& c : kCases) {
    camera->SetLocation(Vector3(100, 0, c.z));
    lod->SelectChild(*camera);
    EXPECT_EQ(c.expected, lod->GetActiveChild()) << c.z;
  }
}

// Counts the nodes of the subtree with a controller chain, by walking it.
int CountControlled(const Spatial& s) {
  // An object counts once however many controllers its chain holds.
  int count = s.GetFirstController() != nullptr ? 1 : 0;
  if (const Node* node = dynamic_cast<const Node*>(&s)) {
    std::set<const Spatial*> seen;  // a child may fill several slots
    for (int i = 0; i < node->GetQuantity(); ++i) {
      RefPtr<Spatial> child = node->GetChild(i);
      if (child && child->GetParent() == node && seen.insert(child.Get()).second) count += CountControlled(*child);
    }
  }
  return count;
}

TEST_F(WorldTransformTest, ControlledCountsFollowAttachDetachAndReparenting) {
  FieldPicker pick(11);
  std::vector<Spatial*> all;
  RefPtr<Node> root = BuildTree(pick, 4, all);
  // Holds a reference to every object, so subtrees that a step detaches stay alive and the plain
  // pointers in all remain valid.
  std::vector<RefPtr<Spatial>> keep(all.begin(), all.end());
  std::vector<RefPtr<SceneTestController>> controllers;
  for (int step = 0; step < 400; ++step) {
    Spatial* s = all[static_cast<std::size_t>(pick.Index(all.size()))];
    switch (pick.Index(4)) {
      case 0: {
        RefPtr<SceneTestController> c(new SceneTestController(pick.Index(3)));
        // Only controllers that were really attached enter the list. They stay in it after being
        // detached, so a later step may pick one that has no object.
        if (s->AttachController(c)) controllers.push_back(c);
        break;
      }
      case 1:
        if (!controllers.empty()) {
          SceneTestController* c = controllers[static_cast<std::size_t>(pick.Index(controllers.size()))];
          if (c->GetObject() != nullptr) c->GetObject()->DetachController(c);
        }
        break;
      case 2: {
        // The cast gives null when a leaf is picked, and the step then changes nothing. Slots 0 to
        // 3 may already be filled, so a step can replace a child as well as add one.
        Node* to = dynamic_cast<Node*>(all[static_cast<std::size_t>(pick.Index(all.size()))]);
        if (to != nullptr && s != root.Get()) to->SetChild(pick.Index(4), s);
        break;
      }
      default:
        if (Node* from = s->GetParent()) from->DetachChild(s);
        break;
    }
    // Checks every object after every step, detached ones included, and stops at the first
    // mismatch so that the message names the step that caused it.
    for (Spatial* n : all) ASSERT_EQ(CountControlled(*n), n->GetControlledCount()) << "step " << step;
  }
}

TEST_F(WorldTransformTest, ControllerPassesStillReachDeepControllers) {
  RefPtr<Node> root(new Node(2, 1));
  RefPtr<Node> inner(new Node(1, 1));
  RefPtr<TriMesh> leaf(new TriMesh());
  // Slot 0 stays empty, so the passes have to get past a null child to reach the leaf.
  root->SetChild(1, inner);
  inner->SetChild(0, leaf);
  std::vector<std::string> log;
  // The controllers write to log through this pointer, so log must outlive their last update.
  RefPtr<SceneTestController> pre(new SceneTestController(Controller::MODE_PREPROCESS, &log, "pre"));
  RefPtr<SceneTestController> post(new SceneTestController(Controller::MODE_POSTPROCESS, &log, "post"));
  ASSERT_TRUE(leaf->AttachController(pre));
  ASSERT_TRUE(leaf->AttachController(post));
  // The leaf has two controllers but counts as one controlled object, and the root's count
  // includes its descendants.
  EXPECT_EQ(1, root->GetControlledCount());
  root->UpdatePreprocessControllers(1.0f);
  root->UpdatePostprocessControllers(1.0f);
  // Each pass ran just the controller of its own mode; a pass that ignored the mode would have
  // logged more entries.
  EXPECT_EQ((std::vector<std::string>{"pre", "post"}), log);

  // Removing the head keeps the chain (and the count); removing both clears it.
  leaf->DetachController(pre);
  EXPECT_EQ(1, root->GetControlledCount());
  leaf->DetachController(post);
  EXPECT_EQ(0, root->GetControlledCount());
  log.clear();
  root->UpdatePreprocessControllers(2.0f);
  root->UpdatePostprocessControllers(2.0f);
  EXPECT_TRUE(log.empty());

  // A controlled subtree moved under another root takes its count along.
  ASSERT_TRUE(inner->AttachController(pre));
  RefPtr<Node> other(new Node(1, 1));
  // inner is not detached from root first, so SetChild itself has to take it, and its count, away
  // from the old parent.
  other->SetChild(0, inner);
  EXPECT_EQ(0, root->GetControlledCount());
  EXPECT_EQ(1, other->GetControlledCount());
  other->UpdatePreprocessControllers(3.0f);
  EXPECT_EQ((std::vector<std::string>{"pre"}), log);
}

}  // namespace
