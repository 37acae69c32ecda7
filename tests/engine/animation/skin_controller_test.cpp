/*
 * Checks how a skin controller moves the vertices of the mesh it is attached to. The tests build a
 * mesh and bone nodes by hand, set the nodes' world matrices directly, attach the skin and call
 * Update, then read the vertices back from the mesh. Update carries an influence's offset by its
 * bone's matrix and adds the weighted result to the vertex it names. Later tests cover the bind
 * data kept between updates, the limits of a scene budget, the string tree, and streams with good
 * and bad counts.
 */
#include "engine/animation/skin_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/math_constants.h"
#include "engine/foundation/node.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/string_tree.h"
#include "platform/debug_output.h"
#include "tests/engine/animation/animation_test_support.h"
#include "tests/engine/foundation/engine_test_classes.h"

namespace {

using SkinTest = AnimationTest;
using Influence = SkinController::Influence;

Matrix4 Translation(float x, float y, float z) {
  return Matrix4::Translation(Vector3(x, y, z));
}

// One bone of a table row: the world matrix its node gets and its influences, written as vertex
// index, weight and offset in the bone's space.
struct Bone {
  Matrix4 world;
  std::vector<Influence> influences;
};

TEST_F(SkinTest, VerticesAreWeightedSumsOfCarriedOffsets) {
  Matrix4 flat = Matrix4::IDENTITY;
  // With a bottom row of zeros, h is 0 whatever the offset, so there is nothing valid to divide
  // by. The last row expects such a bone to be left out of the sum.
  flat(3, 3) = 0.0f;  // h = 0
  struct Case {
    const char* what;
    std::vector<Bone> bones;
    Vector3 expected;
  };
  // In the second row 0.5 * (1, 2, 0) + 0.5 * (4, 0, 2) = (2.5, 1, 1). In the third the same two
  // points with weight 1 add up to (5, 2, 2); dividing by the total weight would give the second
  // row's answer again.
  const std::vector<Case> cases = {
      {"one bone, weight 1", {{Translation(0, 2, 0), {{0, 1.0f, Vector3(1, 0, 0)}}}}, Vector3(1, 2, 0)},
      {"halves average",
       {{Translation(0, 2, 0), {{0, 0.5f, Vector3(1, 0, 0)}}}, {Translation(4, 0, 0), {{0, 0.5f, Vector3(0, 0, 2)}}}},
       Vector3(2.5f, 1, 1)},
      {"weights are not normalised",
       {{Translation(0, 2, 0), {{0, 1.0f, Vector3(1, 0, 0)}}}, {Translation(4, 0, 0), {{0, 1.0f, Vector3(0, 0, 2)}}}},
       Vector3(5, 2, 2)},
      {"h = 0 contributes nothing",
       {{Translation(0, 2, 0), {{0, 1.0f, Vector3(1, 0, 0)}}}, {flat, {{0, 1.0f, Vector3(5, 5, 5)}}}},
       Vector3(1, 2, 0)},
  };
  for (const Case& c : cases) {
    // The vertex starts at (9, 9, 9), which no row expects, so a match shows that Update wrote it.
    RefPtr<TriMesh> mesh(MakeMesh({Vector3(9, 9, 9)}));
    RefPtr<SkinController> skin(new SkinController());
    std::vector<RefPtr<Node>> nodes;
    for (const Bone& b : c.bones) {
      nodes.emplace_back(new Node());
      nodes.back()->world_matrix = b.world;
      skin->AddBone(nodes.back(), b.influences);
    }
    ASSERT_TRUE(mesh->AttachController(skin));
    EXPECT_TRUE(skin->Update(0.0f));
    EXPECT_VEC3_NEAR(c.expected, mesh->GetVertices()->GetVector()[0]) << c.what;
    // Bones carry offsets by world matrices, so the results are already in world space and the
    // mesh's own transform must not move them again.
    EXPECT_TRUE(mesh->identity_model);
  }
}

// The bind pose is held from the scene and each update takes the frame's
// vertices: past either the skin stays as it stands.
TEST_F(SkinTest, ASkinPastItsSceneBudgetStaysAsItStands) {
  // The second row allows 25 bytes, one short of 13 for each of the two vertices. The third allows
  // two units of frame work, which one update of this mesh exceeds.
  struct Case {
    const char* what;
    std::size_t bytes;
    std::size_t vertices;
    bool moves;
  } cases[] = {
      {"room for both", 1000, 1000, true},
      {"no room for the bind pose", 2 * 13 - 1, 1000, false},
      {"no room in the frame", 1000, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto budget = std::make_shared<SceneBudget>("skin.oxa");
    budget->SetByteLimit(c.bytes);
    budget->SetFrameWorkLimit(c.vertices);
    // The limits are set and the scope opened before the mesh and skin exist. Locals go in reverse
    // order, so both are also released before the scope ends.
    const ScopedSceneBudget scope(budget);
    platform::DebugOutputCapture capture;
    RefPtr<TriMesh> mesh(MakeMesh({Vector3(9, 9, 9), Vector3(7, 7, 7)}));
    RefPtr<SkinController> skin(new SkinController());
    RefPtr<Node> bone(new Node());
    bone->world_matrix = Translation(0, 2, 0);
    skin->AddBone(bone, {{0, 1.0f, Vector3(1, 0, 0)}});
    ASSERT_TRUE(mesh->AttachController(skin));
    // Running out of budget is not reported through the result: Update returns true in the refused
    // cases too.
    EXPECT_TRUE(skin->Update(0.0f));
    // A skin that runs puts vertex 0 at (1, 0, 0) + (0, 2, 0). A refused one must leave the old
    // position whole, not a partial sum.
    const Vector3 expected = c.moves ? Vector3(1, 2, 0) : Vector3(9, 9, 9);
    EXPECT_VEC3_NEAR(expected, mesh->GetVertices()->GetVector()[0]);
    EXPECT_LE(budget->GetBytesInUse(), c.bytes);
    // Compares two truths: the scene is named in the debug output exactly when the skin was held
    // back.
    EXPECT_EQ(capture.text().find("Scene 'skin.oxa'") != std::string::npos, !c.moves) << capture.text();
  }
}

TEST_F(SkinTest, TwoBonesBendAVertexAsSummedByHand) {
  // Bone a: a quarter turn about z, then up 1. Bone b: scaled by 2, then along x by 3.
  RefPtr<Node> a(new Node());
  RefPtr<Node> b(new Node());
  // The arguments run row by row with the translation in the fourth column, so a takes (x, y, z)
  // to (-y, x + 1, z) and b takes it to (2x + 3, 2y, 2z).
  a->world_matrix = Matrix4(0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1);
  b->world_matrix = Matrix4(2, 0, 0, 3, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
  RefPtr<TriMesh> mesh(MakeMesh({Vector3(0, 0, 0), Vector3(0, 0, 0)}));
  RefPtr<SkinController> skin(new SkinController());
  skin->AddBone(a, {{0, 0.25f, Vector3(2, 0, 1)}, {1, 1.0f, Vector3(0, 3, 0)}});
  skin->AddBone(b, {{0, 0.75f, Vector3(1, 1, 0)}});
  mesh->AttachController(skin);
  skin->Update(0.0f);
  // Vertex 0: 0.25 * a(2, 0, 1) + 0.75 * b(1, 1, 0)
  //         = 0.25 * (0, 3, 1)  + 0.75 * (5, 2, 0) = (3.75, 2.25, 0.25).
  // Vertex 1: a(0, 3, 0) = (-3, 1, 0).
  const std::vector<Vector3>& p = mesh->GetVertices()->GetVector();
  // The two expected points lie about 6.87 apart, so a sphere holding both needs a radius of at
  // least 3.43, which is why the bound is checked against 3.
  EXPECT_VEC3_NEAR(Vector3(3.75f, 2.25f, 0.25f), p[0]);
  EXPECT_VEC3_NEAR(Vector3(-3, 1, 0), p[1]);
  // The bound follows the new positions.
  EXPECT_GT(mesh->model_bound.radius, 3.0f);
}

TEST_F(SkinTest, UninfluencedVerticesFollowTheGeometryFromTheirFirstPositions) {
  RefPtr<Node> bone(new Node());
  bone->world_matrix = Translation(0, 0, 5);
  RefPtr<TriMesh> mesh(MakeMesh({Vector3(1, 0, 0), Vector3(0, 1, 0)}));
  mesh->world_matrix_with_offset = Translation(10, 0, 0);
  RefPtr<SkinController> skin(new SkinController());
  // An index outside the vertices is stepped over.
  skin->AddBone(bone, {{0, 1.0f, Vector3(0, 0, 0)}, {2, 1.0f, Vector3(1, 1, 1)}, {-1, 1.0f, Vector3(1, 1, 1)}});
  mesh->AttachController(skin);
  skin->Update(0.0f);
  std::vector<Vector3>& p = mesh->GetVertices()->GetVector();
  EXPECT_VEC3_NEAR(Vector3(0, 0, 5), p[0]);
  EXPECT_VEC3_NEAR(Vector3(10, 1, 0), p[1]);
  // Vertex 1 has no influence and is placed from its stored (0, 1, 0), giving x = 20. Starting
  // from the last result would give x = 30.
  mesh->world_matrix_with_offset = Translation(20, 0, 0);
  skin->Update(0.0f);
  EXPECT_VEC3_NEAR(Vector3(20, 1, 0), p[1]);  // from the first-seen position, not the last result

  // A new vertex count prepares the bind data again.
  mesh->Reallocate(3, 0);
  // The vertices are fetched again after the reallocation instead of going through p. The three
  // values assigned next match the new count.
  std::vector<Vector3>& q = mesh->GetVertices()->GetVector();
  q = {Vector3(1, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 7)};
  skin->Update(0.0f);
  EXPECT_VEC3_NEAR(Vector3(0, 0, 5), q[0]);
  EXPECT_VEC3_NEAR(Vector3(20, 2, 0), q[1]);
  EXPECT_VEC3_NEAR(Vector3(1, 1, 6), q[2]);  // vertex 2 is now influenced
}

// An inactive skin or an empty mesh still gets identity_model set, but no bind data is prepared
// and no vertex is touched.
TEST_F(SkinTest, InactiveOrEmptyOnlySetsTheFlag) {
  RefPtr<Node> bone(new Node());
  bone->world_matrix = Translation(0, 2, 0);
  RefPtr<TriMesh> mesh(MakeMesh({Vector3(4, 4, 4)}));
  RefPtr<SkinController> skin(new SkinController());
  EXPECT_EQ(Controller::MODE_POSTPROCESS, skin->GetMode());
  skin->AddBone(bone, {{0, 1.0f, Vector3(1, 0, 0)}});
  mesh->AttachController(skin);
  skin->SetActive(false);
  EXPECT_TRUE(skin->Update(0.0f));
  EXPECT_TRUE(mesh->identity_model);
  EXPECT_VEC3_NEAR(Vector3(4, 4, 4), mesh->GetVertices()->GetVector()[0]);
  EXPECT_FALSE(skin->IsPrepared());

  RefPtr<TriMesh> empty(MakeMesh({}));
  RefPtr<SkinController> none(new SkinController());
  none->AddBone(bone, {{0, 1.0f, Vector3(1, 0, 0)}});
  empty->AttachController(none);
  none->Update(0.0f);
  EXPECT_TRUE(empty->identity_model);
  EXPECT_FALSE(none->IsPrepared());

  // A bone that resolved to nothing is skipped.
  RefPtr<TriMesh> lone(MakeMesh({Vector3(1, 1, 1)}));
  // The vertex is named by an influence whose bone is null, so nothing is added to its sum. It
  // ends at (0, 0, 0) and does not keep (1, 1, 1).
  RefPtr<SkinController> missing(new SkinController());
  missing->AddBone(nullptr, {{0, 1.0f, Vector3(1, 0, 0)}});
  lone->AttachController(missing);
  missing->Update(0.0f);
  EXPECT_VEC3_NEAR(Vector3(0, 0, 0), lone->GetVertices()->GetVector()[0]);
}

TEST_F(SkinTest, BoneListInTheStringTree) {
  RefPtr<Node> named(new Node());
  named->SetName("forearm");
  RefPtr<SkinController> skin(new SkinController());
  // Default influences will do here because the tree prints just how many there are.
  skin->AddBone(named, std::vector<Influence>(12));
  skin->AddBone(nullptr, {});
  std::unique_ptr<StringTree> tree(skin->BuildStringTree(true));
  EXPECT_EQ("bone quantity =  2", tree->GetString(1));
  const StringTree* bones = tree->GetChild(1);
  ASSERT_NE(nullptr, bones);
  EXPECT_EQ("bones", bones->GetString(0));
  EXPECT_EQ("<forearm> (vertices influenced = 12)", bones->GetString(1));
  // For the null bone the count is checked but the text before it is left open.
  EXPECT_NE(std::string::npos, bones->GetString(2).find(" (vertices influenced = 0)"));
}

TEST_F(SkinTest, StreamRoundTripAndBadCounts) {
  RefPtr<Node> root(new Node(2));
  RefPtr<Node> bone(new Node());
  bone->SetName("bone");
  RefPtr<TriMesh> mesh(MakeMesh({Vector3(0, 0, 0), Vector3(1, 0, 0)}));
  root->AttachChild(bone);
  root->AttachChild(mesh);
  RefPtr<SkinController> skin(new SkinController());
  skin->AddBone(bone, {{1, 0.5f, Vector3(1, 2, 3)}, {0, 0.25f, Vector3(4, 5, 6)}});
  mesh->AttachController(skin);

  Stream loaded;
  ASSERT_TRUE(RoundTrip(root, loaded));
  Node* copy = loaded.GetTopLevel(0)->CastTo<Node>();
  ASSERT_NE(nullptr, copy);
  Spatial* copy_mesh = copy->GetChild(1);
  ASSERT_NE(nullptr, copy_mesh);
  auto* copy_skin = copy_mesh->GetFirstController()->CastTo<SkinController>();
  ASSERT_NE(nullptr, copy_skin);
  EXPECT_EQ(Controller::MODE_POSTPROCESS, copy_skin->GetMode());
  ASSERT_EQ(1, copy_skin->GetBoneQuantity());
  // The link must resolve to the loaded tree's own child, so the pointers are compared, not the
  // names.
  EXPECT_EQ(copy->GetChild(0).Get(), copy_skin->GetBone(0));
  ASSERT_EQ(2u, copy_skin->GetInfluences(0).size());
  EXPECT_EQ(1, copy_skin->GetInfluences(0)[0].vertex);
  EXPECT_EQ(0.5f, copy_skin->GetInfluences(0)[0].weight);
  EXPECT_VEC3_NEAR(Vector3(4, 5, 6), copy_skin->GetInfluences(0)[1].offset);

  struct Case {
    const char* what;
    int32_t bones;
    int32_t count;
  };
  const Case bad[] = {{"negative bones", -1, 0},
                      {"bones past the data", 1 << 28, 0},
                      {"negative influences", 1, -2},
                      {"influences past the data", 1, 1 << 27}};
  // Each record is written by hand up to the bone count. When that count is 1, one bone link, the
  // influence count and a single influence follow, so neither -2 nor 1 << 27 agrees with the data,
  // and the load has to fail.
  for (const Case& c : bad) {
    StreamBytes b;
    b.Frame("QsgSkinController", 1, "", 1, 0, true);
    b.Int(0).Float(0).Float(0).Float(0).Float(1).Int(2).UInt(0).UInt(0);
    b.Int(c.bones);
    if (c.bones == 1) b.UInt(0).Int(c.count).Int(0).Float(1).Float(0).Float(0).Float(0);
    Stream s;
    EXPECT_FALSE(s.LoadFromMemory(0, b.Size(), b.Data())) << c.what;
  }
}

}  // namespace
