#include "engine/surfaces/view_detail/view_detail.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/foundation/node.h"
#include "engine/surfaces/clod/clod_mesh.h"
#include "engine/surfaces/terrain/terrain_page.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/surfaces/surface_test_support.h"

namespace {

constexpr int kPageSize = 33;
constexpr float kSpacing = 2.0f;

RefPtr<TerrainPage> MakePage(const Vector3& at) {
  std::vector<uint16_t> heights;
  for (int y = 0; y < kPageSize; ++y) {
    for (int x = 0; x < kPageSize; ++x) heights.push_back(static_cast<uint16_t>(((x * 37 + y * 91) % 7) * 9000));
  }
  RefPtr<TerrainPage> page(new TerrainPage(kPageSize, std::move(heights), Vector2(0, 0), 0.0f, 6.5535f, kSpacing));
  page->local_translate = at;
  return page;
}

RefPtr<ClodMesh> MakeClodMesh(int n) {
  const GridMesh grid = MakeGrid(n);
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer());
  vertices->GetVector() = grid.vertices;
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer());
  indices->GetVector() = grid.indices;
  return RefPtr<ClodMesh>(new ClodMesh(static_cast<int>(grid.vertices.size()), vertices, nullptr, nullptr, nullptr,
                                       static_cast<int>(grid.indices.size() / 3), indices));
}

class ViewDetailTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  void SetUp() override { camera->SetFrustum(90.0f, 1.0f, 1.0f, 1000.0f); }

  // The camera at eye looking down -z.
  void LookDownFrom(const Vector3& eye) {
    camera->SetFrame(eye, Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1));
    renderer.SetCamera(camera);
  }

  // One frame as the player draws it: world update, view detail, draw.
  int DrawnTriangles(TriMesh& mesh) {
    root->UpdateWorldState(0.0f);
    UpdateViewDetail(root.Get(), renderer);
    renderer.calls.clear();
    mesh.Draw(renderer);
    return renderer.Count("DrawTriMesh") == 1 ? mesh.GetTriangleQuantity() : 0;
  }

  RefPtr<Node> root{new Node()};
  RefPtr<Camera> camera{new Camera()};
  RecordingRenderer renderer;
};

// A page is simplified for the eye in its own model space: a page moved away
// from the origin and seen from the same relative place shows the same mesh,
// and the mesh thins out as the eye rises.
TEST_F(ViewDetailTest, TerrainPagesAreSimplifiedForTheEyeInTheirModelSpace) {
  const float middle = (kPageSize - 1) * kSpacing * 0.5f;
  const Vector3 far_away(500.0f, -300.0f, 40.0f);
  RefPtr<TerrainPage> home = MakePage(Vector3(0, 0, 0));
  RefPtr<TerrainPage> moved = MakePage(far_away);
  root->AttachChild(home);
  root->AttachChild(moved);

  EXPECT_EQ(0, DrawnTriangles(*home)) << "no camera: the page is never simplified and draws nothing";

  int previous = 0;
  for (const float height : {40.0f, 70.0f, 900.0f}) {
    LookDownFrom(Vector3(middle, middle, height));
    const int near_home = DrawnTriangles(*home);
    EXPECT_GT(near_home, 0) << "height " << height;
    if (previous > 0) {
      EXPECT_LT(near_home, previous) << "height " << height;
    }
    previous = near_home;
    LookDownFrom(Vector3(middle, middle, height) + far_away);
    EXPECT_EQ(near_home, DrawnTriangles(*moved)) << "height " << height;
  }
}

// A continuous-LOD mesh targets the finest level its size on screen pays for:
// full detail from close by or inside its bound, coarser with distance, the
// last record far away; a frame without a camera leaves the level alone.
TEST_F(ViewDetailTest, ClodMeshLevelFollowsTheDistance) {
  RefPtr<ClodMesh> mesh = MakeClodMesh(9);
  mesh->local_translate = Vector3(100.0f, 0.0f, 0.0f);
  root->AttachChild(mesh);
  const int last = mesh->GetRecordCount() - 1;
  ASSERT_GT(last, 4);
  const Vector3 centre = Vector3(100.0f, 0.0f, 0.0f) + mesh->model_bound.centre;

  struct Case {
    float distance;
    int lowest;
    int highest;
  };
  const Case cases[] = {{0.0f, 0, 0}, {10.0f, 0, 0}, {60.0f, 1, last - 1}, {1e6f, last, last}};
  int previous = 0;
  for (const Case& c : cases) {
    LookDownFrom(centre + Vector3(0.0f, 0.0f, c.distance));
    EXPECT_GT(DrawnTriangles(*mesh), 0) << c.distance;
    EXPECT_GE(mesh->GetCurrentRecord(), c.lowest) << c.distance;
    EXPECT_LE(mesh->GetCurrentRecord(), c.highest) << c.distance;
    EXPECT_GE(mesh->GetCurrentRecord(), previous) << c.distance;
    previous = mesh->GetCurrentRecord();
  }
  renderer.SetCamera(nullptr);
  mesh->SetTargetRecord(2);
  DrawnTriangles(*mesh);
  EXPECT_EQ(2, mesh->GetCurrentRecord());
}

TEST_F(ViewDetailTest, TargetForTrianglesIsTheFinestLevelWithinTheCount) {
  RefPtr<ClodMesh> mesh = MakeClodMesh(5);
  const std::vector<CollapseRecord>& records = mesh->GetRecords();
  const int last = mesh->GetRecordCount() - 1;
  struct Case {
    int triangles;
    int record;
  };
  const Case cases[] = {{1000, 0},
                        {records[0].triangle_quantity, 0},
                        {records[0].triangle_quantity - 1, 1},
                        {records[3].triangle_quantity, 3},
                        {0, last},
                        {-1, last}};
  for (const Case& c : cases) {
    mesh->SetTargetForTriangles(c.triangles);
    EXPECT_EQ(c.record, mesh->GetTargetRecord()) << c.triangles;
  }
}

}  // namespace
