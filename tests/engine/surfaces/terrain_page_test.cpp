/*
 * Checks terrain pages from block counts and height lookup to the drawn mesh, stitched borders and
 * stream records. The mesh tests share one path: MakePage builds a page, LookDown places the
 * camera, Frame resets the blocks, simplifies and draws, and ExpectTiling judges the triangles
 * left in the page. The renderer holds the fixture's camera, so a later SetFrame also changes what
 * Simplify sees. A page keeps its world tolerance between frames, so a test sets it before the
 * Frame it is meant for.
 */
#include "engine/surfaces/terrain/terrain_page.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <utility>
#include <vector>

#include "engine/foundation/node.h"
#include "engine/foundation/quaternion.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/surfaces/surface_test_support.h"

namespace {

std::vector<uint16_t> BumpyHeights(int size) {
  std::vector<uint16_t> heights;
  for (int y = 0; y < size; ++y) {
    // The remainder is at most 6, so a sample is at most 54000 and fits 16 bits. At y = 0, x = 1
    // gives 37 % 7 = 2 and so 18000, while x = 2 gives 74 % 7 = 4 and so 36000: neighbours differ
    // enough to need splits.
    for (int x = 0; x < size; ++x) heights.push_back(static_cast<uint16_t>(((x * 37 + y * 91) % 7) * 9000));
  }
  return heights;
}

RefPtr<TerrainPage> MakePage(int size, bool flat = false) {
  std::vector<uint16_t> heights =
      flat ? std::vector<uint16_t>(static_cast<std::size_t>(size * size), 100) : BumpyHeights(size);
  // The origin (10, 20) and the spacing 2 return as plain numbers in LookDown and in the expected
  // positions below; change them together.
  return RefPtr<TerrainPage>(new TerrainPage(size, std::move(heights), Vector2(10, 20), 0.0f, 6.5535f, 2.0f));
}

// The triangles of the built mesh: they tile the page, counter-clockwise from
// +z, and every inner edge is shared by two triangles (no cracks).
void ExpectTiling(const TerrainPage& page) {
  const int triangles = page.GetTriangleQuantity();
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_GT(triangles, 0);
  const SmartVector3fDataContainer& v = *page.GetVertices();
  const SmartIntDataContainer& index = *page.GetIndices();
  // A page of 5 samples a side has 4 cells of 2 units, so the side is 8 and the triangles must add
  // up to 64.
  const float side = (page.GetSize() - 1) * page.GetSpacing();
  float area = 0.0f;
  std::map<std::pair<int, int>, int> edges;
  for (int t = 0; t < triangles; ++t) {
    const int i[3] = {index[3 * t], index[3 * t + 1], index[3 * t + 2]};
    for (int k : i) ASSERT_LT(k, page.GetVertexQuantity());
    const Vector3 e1 = v[i[1]] - v[i[0]];
    const Vector3 e2 = v[i[2]] - v[i[0]];
    // The z part of the cross product is twice the triangle's area seen from above. It is positive
    // only for a counter-clockwise triangle, so flipped and empty ones both fail.
    const float twice = e1.x * e2.y - e1.y * e2.x;
    EXPECT_GT(twice, 0.0f);
    area += 0.5f * twice;
    // Edges are counted with their direction. Two neighbours with the same winding run along their
    // common edge in opposite directions, so each directed edge may occur once.
    for (int k = 0; k < 3; ++k) ++edges[{i[k], i[(k + 1) % 3]}];
  }
  EXPECT_NEAR(side * side, area, 1e-3f);
  const Vector2& o = page.GetOrigin();
  // Exact comparison works because the origin, spacing and side are small whole numbers, which a
  // float holds without rounding.
  auto on_border = [&](const Vector3& p) { return p.x == o.x || p.y == o.y || p.x == o.x + side || p.y == o.y + side; };
  for (const auto& e : edges) {
    EXPECT_EQ(1, e.second);
    // The reverse edge exists, so two triangles share this one and it needs no border check.
    if (edges.count({e.first.second, e.first.first}) != 0) continue;
    const Vector3& a = v[e.first.first];
    const Vector3& b = v[e.first.second];
    // An unshared edge lies along the border.
    EXPECT_TRUE(on_border(a) && on_border(b) && (a.x == b.x || a.y == b.y));
  }
}

class TerrainPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  void SetUp() override {
    camera->SetFrustum(90.0f, 1.0f, 1.0f, 1000.0f);
    renderer.SetCamera(camera);
  }

  // The eye above the page's middle, looking down.
  void LookDown(const TerrainPage& page, float height) {
    // A page of 5 samples gives 4 * 2 * 0.5 = 4, which puts the eye at (14, 24, height).
    const float middle = (page.GetSize() - 1) * page.GetSpacing() * 0.5f;
    eye = Vector3(10 + middle, 20 + middle, height);
    camera->SetFrame(eye, Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1));
  }

  // Draws one frame. Simplify must come before Draw, which has nothing to draw otherwise, and
  // ResetBlocks drops the blocks chosen for the previous frame. The recorded calls are cleared
  // last so that a test counts only those made by Draw.
  void Frame(TerrainPage& page) {
    page.ResetBlocks();
    page.Simplify(renderer, eye, camera->GetDirection(), false);
    renderer.calls.clear();
    page.Draw(renderer);
  }

  RefPtr<Camera> camera{new Camera()};
  RecordingRenderer renderer;
  Vector3 eye{0, 0, 0};
};

TEST_F(TerrainPageTest, SizesGiveTheirBlockAndQueueCounts) {
  struct Case {
    int size;
    int blocks;
    int capacity;
  };
  // The blocks form a quadtree: a size of 9 has 1 + 4 + 16 = 21. The queue has room for the finest
  // level alone, ((9 - 1) / 2) squared = 16. A new page has just its root queued.
  for (const Case& c : {Case{3, 1, 1}, Case{5, 5, 4}, Case{9, 21, 16}, Case{33, 341, 256}, Case{129, 5461, 4096}}) {
    SCOPED_TRACE(c.size);
    RefPtr<TerrainPage> page = MakePage(c.size);
    ASSERT_TRUE(page->IsValid());
    EXPECT_EQ(c.blocks, page->GetBlockCount());
    EXPECT_EQ(c.capacity, page->GetQueueCapacity());
    EXPECT_EQ(1, page->GetQueueLength());
  }
  // A valid size is a power of two plus one, from 3 to 129. So 2 is too small to hold a block, and
  // 257 has the right form but is too large. An invalid page can still be asked for a height and
  // answers FLT_MAX.
  for (int size : {0, 1, 2, 4, 6, 10, 130, 257}) {
    SCOPED_TRACE(size);
    const std::size_t samples = static_cast<std::size_t>(size * size);
    RefPtr<TerrainPage> page(new TerrainPage(size, std::vector<uint16_t>(samples, 0), Vector2(0, 0), 0, 1, 1));
    EXPECT_FALSE(page->IsValid());
    EXPECT_EQ(FLT_MAX, page->GetHeight(0.5f, 0.5f));
  }
  RefPtr<TerrainPage> no_spacing(new TerrainPage(5, BumpyHeights(5), Vector2(0, 0), 0, 1, 0.0f));
  EXPECT_FALSE(no_spacing->IsValid());
}

TEST_F(TerrainPageTest, HeightsInterpolateOverEachCellsDiagonal) {
  RefPtr<TerrainPage> page = MakePage(5);
  const TerrainPage& p = *page;
  // With 5 samples 2 units apart the page covers x from 10 up to but not including 18, and y from
  // 20 to 28 likewise.
  EXPECT_FLOAT_EQ(p.GetSampleHeight(0, 0), p.GetHeight(10, 20));
  EXPECT_EQ(FLT_MAX, p.GetHeight(10 + 8, 20));  // the upper edge is outside
  EXPECT_EQ(FLT_MAX, p.GetHeight(9.9f, 21));
  // x = 17.99 is 0.005 of a cell short of column 4, so the result is close to that sample but not
  // equal to it.
  EXPECT_NEAR(p.GetSampleHeight(4, 1), p.GetHeight(10 + 7.99f, 20 + 2), 0.05f);
  // Odd cell (1, 0) at its centre lies on the diagonal from (2, 0) to (1, 1).
  EXPECT_FLOAT_EQ((p.GetSampleHeight(2, 0) + p.GetSampleHeight(1, 1)) * 0.5f, p.GetHeight(10 + 3, 20 + 1));
  // Even cell (0, 0) at its centre lies on the diagonal from (0, 0) to (1, 1).
  EXPECT_FLOAT_EQ((p.GetSampleHeight(0, 0) + p.GetSampleHeight(1, 1)) * 0.5f, p.GetHeight(10 + 1, 20 + 1));
}

TEST_F(TerrainPageTest, EnablingAMidpointEnablesItsCentreAndDiagonal) {
  RefPtr<TerrainPage> page = MakePage(5);
  // Enabling spreads to the vertices this one depends on: the root's centre (2, 2) and the ends of
  // the diagonal through it, (0, 4) and (4, 0). The other corner (0, 0) and the centre (1, 1) of a
  // smaller block stay off.
  page->GetVertex(2, 0).Enable();  // the root's bottom midpoint
  EXPECT_TRUE(page->GetVertex(2, 2).enabled);
  EXPECT_TRUE(page->GetVertex(0, 4).enabled);
  EXPECT_TRUE(page->GetVertex(4, 0).enabled);
  EXPECT_FALSE(page->GetVertex(0, 0).enabled);
  EXPECT_FALSE(page->GetVertex(1, 1).enabled);
  // Disabling spreads too: the centre goes off together with the midpoint that had enabled it.
  page->GetVertex(2, 0).Disable();
  EXPECT_FALSE(page->GetVertex(2, 2).enabled);
}

TEST_F(TerrainPageTest, SimplifiedMeshTilesThePageWithoutCracks) {
  for (int size : {5, 9}) {
    SCOPED_TRACE(size);
    RefPtr<TerrainPage> page = MakePage(size);
    LookDown(*page, 30.0f);
    renderer.calls.clear();
    page->Draw(renderer);
    EXPECT_TRUE(renderer.calls.empty());  // nothing simplified yet: nothing to draw

    page->SetWorldTolerance(0.0f);  // every vertex with an error is needed
    Frame(*page);
    EXPECT_EQ(1, renderer.Count("DrawTriMesh"));
    const int full = page->GetTriangleQuantity();
    // The bound is 8 triangles for size 5 and 16 for size 9, so a mesh left coarse fails here.
    EXPECT_GT(full, 2 * (size - 1));
    ExpectTiling(*page);

    // A negative tolerance selects the camera-based one, so from here the height of the eye
    // decides the detail.
    page->SetWorldTolerance(-1.0f);  // from the camera and a pixel
    LookDown(*page, 900.0f);
    Frame(*page);
    const int far_triangles = page->GetTriangleQuantity();
    ExpectTiling(*page);
    LookDown(*page, 12.0f);
    Frame(*page);
    ExpectTiling(*page);
    EXPECT_GT(page->GetTriangleQuantity(), far_triangles);
    // The zero-tolerance mesh is the upper limit, however close the eye comes.
    EXPECT_LE(page->GetTriangleQuantity(), full);
  }
}

TEST_F(TerrainPageTest, FullQueueIsProcessedAgain) {
  RefPtr<TerrainPage> page = MakePage(5);
  LookDown(*page, 30.0f);
  page->SetWorldTolerance(0.0f);
  Frame(*page);
  // Size 5 has 4 leaf blocks and a queue of 4, so full detail fills the queue to its last place.
  EXPECT_EQ(page->GetQueueCapacity(), page->GetQueueLength());  // every leaf active

  RefPtr<TerrainPage> flat = MakePage(5, true);
  page->SetWorldTolerance(1e30f);  // nothing is worth a split any more
  Frame(*page);
  // Starting from the full queue, the frame must shrink it back to the root, which is drawn as 2
  // triangles.
  EXPECT_EQ(1, page->GetQueueLength());
  EXPECT_EQ(2, page->GetTriangleQuantity());
  ExpectTiling(*page);

  // With 3 samples a side the queue holds one block, so the root alone fills it, and the second
  // frame starts with a full queue.
  RefPtr<TerrainPage> smallest = MakePage(3);
  LookDown(*smallest, 30.0f);
  smallest->SetWorldTolerance(0.0f);
  Frame(*smallest);
  Frame(*smallest);
  ExpectTiling(*smallest);
}

TEST_F(TerrainPageTest, FrustumTestFollowsTheCamera) {
  RefPtr<TerrainPage> page = MakePage(9);
  LookDown(*page, 30.0f);
  EXPECT_TRUE(page->IntersectFrustum(*camera));
  // IntersectFrustum must not leave its TESTED mark on the root.
  EXPECT_FALSE(page->GetBlock(0).Has(TerrainBlock::TESTED));
  // Same eye, now looking up along +z, so the whole page lies behind the camera.
  camera->SetFrame(eye, Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
  EXPECT_FALSE(page->IntersectFrustum(*camera));
}

TEST_F(TerrainPageTest, FrustumTestPlacesTheBlocksWithThePagesTransform) {
  // A flat 17 x 17 page covering [10, 42] x [20, 52] in its model space; the camera looks
  // straight down from 10 above the ground and sees 10 to each side.
  struct Case {
    const char* what;
    Vector3 parent_scale;
    Vector3 scale;
    float turn;  // about z, radians
    Vector3 translate;
    Vector2 look_at;
    bool visible;
  };
  const float quarter = 1.5707964f;
  // Each look_at is chosen so that the wrong transform gives the wrong answer. Looking at (70, 90)
  // sees x from 60 to 80, which the page reaches only when scaled, as it ends at 42 otherwise.
  // Looking at (75, 30) sees x from 65 to 85, past the turned page's edge at 60, although the y
  // ranges overlap.
  const Case cases[] = {
      // Scaled by 2: [20, 84] x [40, 104].
      {"scaled, inside", {1, 1, 1}, {2, 2, 2}, 0.0f, {0, 0, 0}, {70, 90}, true},
      {"scaled, beyond the far corner", {1, 1, 1}, {2, 2, 2}, 0.0f, {0, 0, 0}, {100, 120}, false},
      // Scaled by 2, a quarter turn, then moved by (100, 0): [-4, 60] x [20, 84].
      {"turned, inside", {1, 1, 1}, {2, 2, 2}, quarter, {100, 0, 0}, {50, 30}, true},
      {"turned, beside", {1, 1, 1}, {2, 2, 2}, quarter, {100, 0, 0}, {75, 30}, false},
      {"turned, below", {1, 1, 1}, {2, 2, 2}, quarter, {100, 0, 0}, {64, -2}, false},
      // The parent scales by 2: as the first two.
      {"parent scaled, inside", {2, 2, 2}, {1, 1, 1}, 0.0f, {0, 0, 0}, {70, 90}, true},
      {"parent scaled, beyond", {2, 2, 2}, {1, 1, 1}, 0.0f, {0, 0, 0}, {100, 120}, false},
      {"unscaled, inside", {1, 1, 1}, {1, 1, 1}, 0.0f, {0, 0, 0}, {26, 36}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<Node> parent = new Node();
    RefPtr<TerrainPage> page = MakePage(17, true);
    parent->AttachChild(page);
    parent->local_scale = c.parent_scale;
    page->local_scale = c.scale;
    page->local_rotate = Quaternion::FromAxisAngle(Vector3::UNIT_Z, c.turn);
    page->local_translate = c.translate;
    // The world transforms come from the local fields, so this has to follow the assignments above
    // and precede the frustum test.
    parent->UpdateWorldState(0.0f);
    camera->SetFrame(Vector3(c.look_at.x, c.look_at.y, 10), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1));
    EXPECT_EQ(c.visible, page->IntersectFrustum(*camera));
    // The level-of-detail pass tests its blocks the same way: the root alone stays active.
    page->SetWorldTolerance(1e30f);
    page->ResetBlocks();
    // The eye passed here is the same in every case, so a difference in VISIBLE can come only from
    // the renderer's camera and the page's transform.
    page->Simplify(renderer, Vector3(0, 0, 10), Vector3(0, 0, -1), false);
    EXPECT_EQ(c.visible, page->GetBlock(0).Has(TerrainBlock::VISIBLE));
  }
}

TEST_F(TerrainPageTest, StitchedBordersEnableTogether) {
  RefPtr<TerrainPage> below = MakePage(5);
  RefPtr<TerrainPage> above = MakePage(5);
  // Row 4 of the lower page and row 0 of the upper one are the same border, so enabling a vertex
  // on either side must enable its partner, or a crack would open.
  below->StitchNextRow(above);
  below->GetVertex(1, 4).Enable();
  EXPECT_TRUE(above->GetVertex(1, 0).enabled);
  above->GetVertex(3, 0).Enable();
  EXPECT_TRUE(below->GetVertex(3, 4).enabled);
  below->UnstitchNextRow(above);
  EXPECT_EQ(nullptr, above->GetVertex(2, 0).links[1]);

  RefPtr<TerrainPage> right = MakePage(5);
  // Here column 4 of the left page meets column 0 of the right one, and the link points straight
  // at the neighbour's vertex.
  below->StitchNextCol(right);
  EXPECT_EQ(&right->GetVertex(0, 2), below->GetVertex(4, 2).links[1]);
  right = nullptr;  // a destroyed neighbour leaves no links behind
  EXPECT_EQ(nullptr, below->GetVertex(4, 2).links[1]);
}

TEST_F(TerrainPageTest, PageSurvivesAStreamAndBadRecordsAreRefused) {
  RefPtr<TerrainPage> page = MakePage(9);
  page->SetName("page");
  const std::vector<uint8_t> data = SaveObject(page);
  RefPtr<Object> loaded = LoadObject(data);
  TerrainPage* copy = loaded ? loaded->CastTo<TerrainPage>() : nullptr;
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(9, copy->GetSize());
  // The heights must match exactly, as the samples are streamed as they are.
  EXPECT_EQ(page->GetHeight(13.3f, 25.1f), copy->GetHeight(13.3f, 25.1f));
  LookDown(*copy, 30.0f);
  copy->SetWorldTolerance(0.0f);
  Frame(*copy);
  ExpectTiling(*copy);

  // The size field follows the mesh part of the record.
  const int size_at = kFirstRecordOffset + page->GetStreamSize() - 22 - 2 * 9 * 9;
  for (int bad : {0, 2, 6, 200, 0xFFFF}) {
    SCOPED_TRACE(bad);
    std::vector<uint8_t> changed = data;
    // The size is stored in two bytes, low byte first: 200 becomes C8 00.
    changed[static_cast<std::size_t>(size_at)] = static_cast<uint8_t>(bad & 0xFF);
    changed[static_cast<std::size_t>(size_at + 1)] = static_cast<uint8_t>(bad >> 8);
    EXPECT_EQ(nullptr, LoadObject(changed));
  }
  std::vector<uint8_t> spacing = data;
  // Behind the 2 size bytes and the 81 samples of 2 bytes come 16 more bytes and then the spacing,
  // the record's last 4: 2 + 162 + 16 + 4 = 184, the 22 + 162 subtracted for size_at.
  PutInt(spacing, size_at + 2 + 2 * 81 + 16, 0);  // spacing 0
  EXPECT_EQ(nullptr, LoadObject(spacing));
  // Keeps the size and 38 bytes of samples, 19 of the 81, so the record ends in the middle of the
  // heights.
  std::vector<uint8_t> cut(data.begin(), data.begin() + size_at + 40);
  EXPECT_EQ(nullptr, LoadObject(cut));
}

TEST_F(TerrainPageTest, SmallContainersAreReplacedBeforeTheMeshIsBuilt) {
  RefPtr<TerrainPage> page = MakePage(5);
  // Room for one vertex and three indices is far too little for a 5 x 5 page, which needs 25
  // vertices; building into these containers would write past their ends.
  page->SetData(0, new SmartVector3fDataContainer(1), nullptr, nullptr, new SmartVector2fDataContainer(1), nullptr,
                nullptr, nullptr, nullptr, 0, new SmartIntDataContainer(3), nullptr);
  LookDown(*page, 30.0f);
  page->SetWorldTolerance(0.0f);
  Frame(*page);
  EXPECT_EQ(25, page->GetVertices()->GetQuantity());
  ExpectTiling(*page);
}

}  // namespace
