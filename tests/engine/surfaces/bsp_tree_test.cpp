/*
 * Tests how a BSP tree is built, drawn, searched and streamed. The build tests pass a triangle
 * list whose first entry sets the root plane x = 0, then count and measure the pieces on each
 * side. The node tests share a fixture with a named mesh in each child slot, and compare the draw
 * calls a recording renderer logs for several cameras. World planes must be updated before a node
 * is drawn or searched by point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/surfaces/bsp/bsp_node.h"
#include "engine/surfaces/bsp/bsp_tree.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/surfaces/surface_test_support.h"

namespace {

// Twice the signed area of the triangle's projection, seen from +z.
float AreaZ(const BspTriangle& t) {
  return (t.positions[1] - t.positions[0]).Cross(t.positions[2] - t.positions[0]).z;
}

// Sums a node's own triangles and then both subtrees. An empty slot, or a child that is not a
// BspTree, adds 0.
float TotalAreaZ(const BspTree* tree) {
  if (tree == nullptr) return 0.0f;
  float sum = 0.0f;
  for (const BspTriangle& t : tree->GetCoincidentTriangles()) sum += AreaZ(t);
  RefPtr<Spatial> positive = tree->GetPositiveChild();
  RefPtr<Spatial> negative = tree->GetNegativeChild();
  sum += TotalAreaZ(positive ? positive->CastTo<BspTree>() : nullptr);
  sum += TotalAreaZ(negative ? negative->CastTo<BspTree>() : nullptr);
  return sum;
}

// The result is null for an empty slot and for a child of another class. It carries no reference
// of its own, so the tree must outlive it.
const BspTree* Child(const BspTree& tree, int slot) {
  RefPtr<Spatial> child = tree.GetChild(slot);
  return child ? child->CastTo<BspTree>() : nullptr;
}

// The splitting triangle: the plane x = 0 with its normal along +x.
void AddSplitter(BspTriangleList& list) {
  // The edges (0, 1, 0) and (0, 0, 1) cross to (1, 0, 0), which puts x > 0 on the positive side.
  BspTree::AddTriangle(list, Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
}

TEST(BspTreeTest, BuildSortsTrianglesBySide) {
  struct Case {
    const char* name;
    Vector3 a, b, c;
    int positive_pieces;
    int negative_pieces;
    int coincident;
  };
  const float e = 1e-8f;  // within FLT_EPSILON of the plane
  // The coincident count includes the splitter, so 1 means that nothing else lies in the plane.
  // With one corner at x = 1 and two at x = -1, the cuts fall at y = 0.5 and y = -0.5: the tip is
  // one triangle, and the four-sided rest becomes two.
  const Case cases[] = {
      {"negative", {-1, 0, 5}, {-2, 0, 5}, {-1, 1, 5}, 0, 1, 1},
      {"positive", {1, 0, 5}, {2, 1, 5}, {1, 1, 5}, 1, 0, 1},
      {"in the plane", {0, 5, 5}, {0, 6, 5}, {0, 5, 6}, 0, 0, 2},
      {"touching, one side", {e, 0, 5}, {2, 0, 5}, {2, 1, 5}, 1, 0, 1},
      {"touching, both sides", {e, 0, 5}, {1, 1, 5}, {-1, 1, 5}, 1, 1, 1},
      {"crossing, one corner positive", {1, 0, 5}, {-1, 1, 5}, {-1, -1, 5}, 1, 2, 1},
      {"crossing, one corner negative", {-1, 0, 5}, {1, -1, 5}, {1, 1, 5}, 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BspTriangleList list;
    AddSplitter(list);
    BspTree::AddTriangle(list, c.a, c.b, c.c);
    // Twice the signed area, as in AreaZ. For the case with one corner positive it is 4, which the
    // tip shares as 1 and the two negative pieces as 3.
    const float area = (c.b - c.a).Cross(c.c - c.a).z;
    RefPtr<BspTree> tree(new BspTree(list));
    EXPECT_TRUE(list.empty());
    EXPECT_NEAR(1.0f, tree->model_plane.normal.x, 1e-6f);
    EXPECT_EQ(c.coincident, static_cast<int>(tree->GetCoincidentTriangles().size()));
    const BspTree* positive = Child(*tree, BspNode::POSITIVE);
    const BspTree* negative = Child(*tree, BspNode::NEGATIVE);
    // Pieces of one triangle share its plane, so they all sit in the child's own coincident list
    // and no deeper level needs counting.
    EXPECT_EQ(c.positive_pieces, positive ? static_cast<int>(positive->GetCoincidentTriangles().size()) : 0);
    EXPECT_EQ(c.negative_pieces, negative ? static_cast<int>(negative->GetCoincidentTriangles().size()) : 0);
    // Pieces cover the triangle with its winding: the signed areas add up.
    EXPECT_NEAR(area,
                TotalAreaZ(tree) - AreaZ(tree->GetCoincidentTriangles().front()) -
                    (c.coincident == 2 ? AreaZ(tree->GetCoincidentTriangles().back()) : 0.0f),
                1e-5f);
    for (const BspTree* side : {positive, negative}) {
      if (side == nullptr) continue;
      // A positive product means the same winding as the source triangle; a flipped or zero-area
      // piece fails.
      for (const BspTriangle& t : side->GetCoincidentTriangles()) EXPECT_GT(AreaZ(t) * area, 0.0f);
    }
  }
}

TEST(BspTreeTest, CutPointsInterpolateAttributes) {
  BspTriangleList list;
  AddSplitter(list);
  const Vector3 normals[3] = {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
  const Vector2 uv[3] = {{1, 0}, {0, 1}, {0, 0}};
  // The two edges leaving x = 2 both end at x = -2, so each is cut at its midpoint. On the first
  // edge the normals average to (0.5, 0.5, 0), of length 0.707, which has to be scaled back to 1.
  BspTree::AddTriangle(list, Vector3(2, 0, 0), Vector3(-2, 4, 0), Vector3(-2, 0, 0), normals, nullptr, uv);
  RefPtr<BspTree> tree(new BspTree(list));
  const BspTree* positive = Child(*tree, BspNode::POSITIVE);
  ASSERT_NE(nullptr, positive);
  const BspTriangle& piece = positive->GetCoincidentTriangles().front();
  EXPECT_TRUE(piece.has_normals);
  EXPECT_FALSE(piece.has_colors);
  for (int i = 0; i < 3; ++i) {
    const Vector3& p = piece.positions[i];
    if (p.x != 0.0f) continue;
    // Halfway along an edge from the corner at x = 2: uv halfway, normal renormalised.
    EXPECT_NEAR(0.5f, piece.texture_coordinates[i].x, 1e-6f);
    EXPECT_NEAR(1.0f, piece.normals[i].Length(), 1e-6f);
  }
}

class BspNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override {
    // A 90 degree view with aspect 1 reaches 45 degrees to each side and about 54.7 degrees at its
    // corners. The tilted case looks 60 degrees up from the plane, so even its lowest corner ray
    // misses the far side.
    camera->SetFrustum(90.0f, 1.0f, 1.0f, 100.0f);
    renderer.SetCamera(camera);
    node->model_plane = Plane(Vector3(0, 0, 1), 0.0f);
    node->SetPositiveChild(Named("front"));
    node->SetNegativeChild(Named("back"));
    // The slot is filled so that drawing it would show up in the log; none of the cases expects
    // it.
    node->SetChild(BspNode::COINCIDENT, Named("plane"));
    node->UpdateWorldState(0.0f);
  }

  static TriMesh* Named(const char* name) {
    TriMesh* mesh = new TriMesh();
    mesh->SetName(name);
    return mesh;
  }

  RefPtr<Camera> camera{new Camera()};
  RecordingRenderer renderer;
  RefPtr<BspNode> node{new BspNode()};
};

TEST_F(BspNodeTest, DrawsTheFarSideFirstAndOnlyWhenTheViewReachesIt) {
  struct Case {
    const char* name;
    Vector3 location;
    Vector3 direction;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"above, looking down", {0, 0, 10}, {0, 0, -1}, {"DrawTriMesh back", "DrawTriMesh front"}},
      {"above, looking up", {0, 0, 10}, {0, 0, 1}, {"DrawTriMesh front"}},
      // Half the view shows the far side: it is drawn.
      {"above, looking along the plane", {0, 0, 10}, {1, 0, 0}, {"DrawTriMesh back", "DrawTriMesh front"}},
      {"above, tilted up beyond the corner", {0, 0, 10}, {0, 0.5f, 0.8660254f}, {"DrawTriMesh front"}},
      {"on the plane, looking up", {0, 0, 0}, {0, 0, 1}, {"DrawTriMesh front"}},
      {"below, looking along the plane", {0, 0, -3}, {0, 1, 0}, {"DrawTriMesh front", "DrawTriMesh back"}},
      {"below, looking down", {0, 0, -3}, {0, 0, -1}, {"DrawTriMesh back"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For a view along z, y serves as up, because z crossed with a parallel direction would give a
    // zero vector.
    const Vector3 up = std::fabs(c.direction.z) > 0.9f ? Vector3(0, 1, 0) : Vector3(0, 0, 1);
    camera->SetFrame(c.location, up.Cross(c.direction), up, c.direction);
    renderer.calls.clear();
    node->Draw(renderer);
    EXPECT_EQ(c.calls, renderer.calls);
  }
}

TEST_F(BspNodeTest, WorldPlaneFollowsTheNodeAndLeavesAreFound) {
  RefPtr<BspNode> root(new BspNode());
  root->model_plane = Plane(Vector3(0, 0, 1), 1.0f);  // z = 1 in model space
  root->local_translate = Vector3(0, 0, 4);
  root->local_scale = Vector3(2, 2, 2);
  RefPtr<BspNode> above(new BspNode());
  RefPtr<BspNode> below(new BspNode());
  root->SetPositiveChild(above);
  root->SetNegativeChild(below);
  root->UpdateWorldState(0.0f);
  EXPECT_NEAR(1.0f, root->world_plane.normal.z, 1e-6f);
  EXPECT_NEAR(6.0f, root->world_plane.constant, 1e-5f);  // z = 4 + 2 x 1
  // The search compares with the world plane z = 6, not the model plane z = 1. A point exactly on
  // it belongs to the positive side.
  EXPECT_EQ(above.Get(), root->GetContainingNode(Vector3(0, 0, 6)));
  EXPECT_EQ(below.Get(), root->GetContainingNode(Vector3(0, 0, 5.9f)));
  // A leaf is its own answer whatever the point.
  EXPECT_EQ(below.Get(), below->GetContainingNode(Vector3(0, 0, 100)));
  // A side that is no BSP node ends the search.
  root->SetPositiveChild(Named("mesh"));
  EXPECT_EQ(nullptr, root->GetContainingNode(Vector3(0, 0, 50)));
}

TEST_F(BspNodeTest, PlaneAndKindSurviveAStream) {
  BspTriangleList list;
  AddSplitter(list);
  BspTree::AddTriangle(list, Vector3(1, 0, 0), Vector3(2, 1, 0), Vector3(1, 1, 0));
  RefPtr<BspTree> tree(new BspTree(list));
  tree->SetName("tree");
  RefPtr<Object> loaded = LoadObject(SaveObject(tree));
  BspTree* copy = loaded ? loaded->CastTo<BspTree>() : nullptr;
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(tree->model_plane.normal, copy->model_plane.normal);
  EXPECT_EQ(tree->model_plane.constant, copy->model_plane.constant);
  RefPtr<Spatial> positive = copy->GetPositiveChild();
  ASSERT_TRUE(positive);
  EXPECT_TRUE(positive->IsExactly(BspTree::TYPE));
  // The stream is the bytes ahead of the first record plus one record each for the tree and its
  // positive child, so a size that disagrees with what was written shows up here.
  EXPECT_EQ(static_cast<int>(SaveObject(tree).size()),
            kFirstRecordOffset + tree->GetStreamSize() + positive->GetStreamSize());
}

}  // namespace
