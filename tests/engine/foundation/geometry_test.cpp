/*
 * Exercises meshes, lines, point sets and screen polygons with shapes small enough to work out by
 * hand. Builder functions wrap plain vectors in data containers; the tests then compute normals,
 * bounds or usage directly, or pass objects through SaveObjects and LoadObjects and inspect what
 * was kept, rebuilt or mended. The memory tests open a ScopedSceneBudget around the work, then
 * read the byte count and the captured debug output. The fixture starts the engine once for the
 * whole suite.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/node.h"
#include "engine/foundation/polyline.h"
#include "engine/foundation/polypoint.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/screen_polygon.h"
#include "engine/foundation/tri_mesh.h"
#include "platform/debug_output.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/support/count_lines.h"

namespace {

constexpr float kTolerance = 1e-5f;

void ExpectNear(const Vector3& expected, const Vector3& actual) {
  EXPECT_NEAR(expected.x, actual.x, kTolerance);
  EXPECT_NEAR(expected.y, actual.y, kTolerance);
  EXPECT_NEAR(expected.z, actual.z, kTolerance);
}

// Takes its argument by value because Normalize works in place; the caller's vector stays
// unscaled.
Vector3 Unit(Vector3 v) {
  v.Normalize();
  return v;
}

// Makes a new container on each call, so two meshes share data only where a test hands both the
// same container.
RefPtr<SmartVector3fDataContainer> Points(const std::vector<Vector3>& points) {
  RefPtr<SmartVector3fDataContainer> c(new SmartVector3fDataContainer());
  c->GetVector() = points;
  return c;
}

RefPtr<SmartIntDataContainer> Ints(const std::vector<int32_t>& values) {
  RefPtr<SmartIntDataContainer> c(new SmartIntDataContainer());
  c->GetVector() = values;
  return c;
}

RefPtr<TriMesh> Mesh(const std::vector<Vector3>& points, const std::vector<int32_t>& indices,
                     const std::vector<int32_t>& groups, int primitive = TriMesh::PT_TRIANGLES) {
  // A list uses three indices a triangle, while in a strip each index after the second adds one:
  // six indices give 2 list triangles or 4 strip triangles. The constructor has no parameter for
  // the primitive type, so the count is worked out here and the type is set afterwards.
  const int triangles =
      primitive == TriMesh::PT_TRIANGLES ? static_cast<int>(indices.size()) / 3 : static_cast<int>(indices.size()) - 2;
  RefPtr<TriMesh> mesh(new TriMesh(static_cast<int>(points.size()), Points(points), nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, triangles, Ints(indices),
                                   Ints(groups)));
  mesh->SetPrimitiveType(primitive);
  return mesh;
}

// A cube of 8 shared corners and 12 triangles, faces wound outward.
const std::vector<Vector3> kCorners = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                       {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
const std::vector<std::vector<int>> kFaces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                              {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};

// Splits a quad along the diagonal from a to c, and both halves keep its winding. Face {0, 3, 2,
// 1} becomes triangles 0, 3, 2 and 0, 2, 1, both facing -z.
std::vector<int32_t> QuadTriangles(int a, int b, int c, int d) {
  return {a, b, c, a, c, d};
}

class GeometryTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, not before each one. No test here stops the
  // engine, so they share the same started state.
  static void SetUpTestSuite() { StartEngine(); }
};

TEST_F(GeometryTest, SharedCubeCornersSumTheFaceNormalsOfTheirTriangles) {
  std::vector<int32_t> indices;
  for (const auto& f : kFaces) {
    const auto t = QuadTriangles(f[0], f[1], f[2], f[3]);
    indices.insert(indices.end(), t.begin(), t.end());
  }
  RefPtr<TriMesh> mesh = Mesh(kCorners, indices, std::vector<int32_t>(12, 1));
  mesh->PrepareNormalGroups();
  // The result is a plain sum of cross products, not a unit vector. Each half face contributes a
  // vector of length 4, and a corner on the face's diagonal receives it twice. Corner 0 lies on
  // the diagonal of its three faces and gets (-8, -8, -8); corner 1 lies on one diagonal only and
  // gets (8, -4, -4).
  mesh->ComputeModelNormals();
  ASSERT_NE(nullptr, mesh->GetNormals());
  for (int v = 0; v < 8; ++v) {
    Vector3 expected(0, 0, 0);
    for (int t = 0; t < 12; ++t) {
      const int* tri = &indices[3 * t];
      // Skips triangles that do not use this corner, so the expected sum is built independently of
      // the mesh's own grouping.
      if (tri[0] != v && tri[1] != v && tri[2] != v) continue;
      const Vector3& p0 = kCorners[tri[0]];
      expected += (kCorners[tri[1]] - p0).Cross(kCorners[tri[2]] - p0);
    }
    ExpectNear(expected, (*mesh->GetNormals())[v]);
    // Each sum points out of the cube through its corner's octant.
    EXPECT_GT((*mesh->GetNormals())[v].Dot(kCorners[v]), 0.0f);
  }
}

TEST_F(GeometryTest, SplitCubeShareNormalsOnlyWithinASmoothingGroup) {
  std::vector<Vector3> points;
  std::vector<int32_t> indices;
  for (const auto& f : kFaces) {
    // Each face adds four vertices of its own, giving 24 in total, so the triangles of different
    // faces have no index in common. Whatever is shared between faces must then come from equal
    // positions and smoothing groups.
    const int base = static_cast<int>(points.size());
    for (int corner : f) points.push_back(kCorners[corner]);
    const auto t = QuadTriangles(base, base + 1, base + 2, base + 3);
    indices.insert(indices.end(), t.begin(), t.end());
  }
  // One group everywhere: the three vertices at a corner end up equal.
  RefPtr<TriMesh> smooth = Mesh(points, indices, std::vector<int32_t>(12, 1));
  smooth->ComputeModelNormals();
  const auto& n = *smooth->GetNormals();
  for (int a = 0; a < 24; ++a) {
    for (int b = 0; b < 24; ++b) {
      // Exact comparison is enough here, because equal corners are copies of the same kCorners
      // entry.
      if (points[a] == points[b]) ExpectNear(n[a], n[b]);
    }
  }
  // One group per face: each vertex sees only its own face.
  std::vector<int32_t> groups;
  // Both triangles of a face get the same number, running from 1 to 6. Zero is left out because it
  // does not act as a shared group, as the group-zero test shows.
  for (int f = 0; f < 6; ++f) groups.insert(groups.end(), {f + 1, f + 1});
  RefPtr<TriMesh> faceted = Mesh(points, indices, groups);
  faceted->ComputeModelNormals();
  for (int v = 0; v < 24; ++v) {
    // Vertices were added four to a face in face order, so vertex 9 belongs to face 2 and that
    // face starts at vertex 8.
    const int face = v / 4;
    const Vector3 face_normal =
        Unit((points[4 * face + 1] - points[4 * face]).Cross(points[4 * face + 2] - points[4 * face]));
    // Both sides are reduced to unit length, since a vertex used by both halves of its face holds
    // twice the sum of one used by a single half.
    ExpectNear(face_normal, Unit((*faceted->GetNormals())[v]));
  }
}

TEST_F(GeometryTest, GroupZeroAndLaterGroupsDecideWhoGetsAFaceNormal) {
  // Two triangles over the same four positions, vertices 0..5 (0-2 and 3-5).
  const std::vector<Vector3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const std::vector<int32_t> indices = {0, 1, 2, 3, 4, 5};
  // Vertices 0 and 3 stand at the same position, and both triangles are in group 0. Each still
  // gets just its own triangle's normal, +z for the first and +x for the second, so group 0 shares
  // nothing across positions.
  RefPtr<TriMesh> zero = Mesh(points, indices, {0, 0});
  zero->ComputeModelNormals();
  ExpectNear(Vector3(0, 0, 1), (*zero->GetNormals())[0]);
  ExpectNear(Vector3(1, 0, 0), (*zero->GetNormals())[3]);

  // Vertex 0 is used by a group-1 and then a group-2 triangle: it takes group
  // 2 and gets only the second normal; vertex 3 (same position, group 1 via
  // the first triangle) gets the first.
  const std::vector<Vector3> shared = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
  RefPtr<TriMesh> mesh = Mesh(shared, {0, 1, 2, 0, 2, 3, 4, 1, 2}, {1, 2, 1});
  mesh->ComputeModelNormals();
  ExpectNear(Vector3(1, 0, 0), (*mesh->GetNormals())[0]);
  // Vertex 4 is in group 1 at vertex 0's position, so the first triangle counts for it as well as
  // its own third triangle: (0, 0, 1) twice gives (0, 0, 2). The group-2 triangle between them
  // adds nothing.
  ExpectNear(Vector3(0, 0, 2), (*mesh->GetNormals())[4]);
}

TEST_F(GeometryTest, StripTrianglesAlternateWindingForOneNormal) {
  RefPtr<TriMesh> strip =
      Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 3}, {1, 1}, TriMesh::PT_TRIANGLE_STRIP);
  strip->ComputeModelNormals();
  for (int v = 0; v < 4; ++v) ExpectNear(Vector3(0, 0, 1), Unit((*strip->GetNormals())[v]));
}

TEST_F(GeometryTest, RayTriangleTestCases) {
  const Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  float t = -1, w0 = 0, w1 = 0, w2 = 0;
  // The argument order is unusual: two corners, then the ray's origin and direction, then the
  // third corner. This ray starts 2 above corner a and points straight down, so t is 2 and the
  // whole weight falls on w0. It also shows that a hit exactly on a corner counts.
  ASSERT_TRUE(TriMesh::IntersectRayTriangle(a, b, Vector3(0, 0, 2), Vector3(0, 0, -1), c, t, w0, w1, w2));
  EXPECT_NEAR(2.0f, t, kTolerance);
  EXPECT_NEAR(1.0f, w0, kTolerance);
  EXPECT_NEAR(0.0f, w1, kTolerance);
  EXPECT_NEAR(0.0f, w2, kTolerance);
  // Both faces count.
  EXPECT_TRUE(TriMesh::IntersectRayTriangle(a, b, Vector3(0.25f, 0.25f, -2), Vector3(0, 0, 1), c, t, w0, w1, w2));
  EXPECT_NEAR(0.5f, w0, kTolerance);
  // Three ways to miss: a ray parallel to the plane, one pointing away from it, and one that
  // crosses the plane outside the triangle.
  EXPECT_FALSE(TriMesh::IntersectRayTriangle(a, b, Vector3(0, 0, 1), Vector3(1, 0, 0), c, t, w0, w1, w2));
  EXPECT_FALSE(TriMesh::IntersectRayTriangle(a, b, Vector3(0.2f, 0.2f, 1), Vector3(0, 0, 1), c, t, w0, w1, w2));
  EXPECT_FALSE(TriMesh::IntersectRayTriangle(a, b, Vector3(2, 2, 1), Vector3(0, 0, -1), c, t, w0, w1, w2));
}

TEST_F(GeometryTest, ReallocateSizesIndicesByPrimitive) {
  RefPtr<TriMesh> strip(new TriMesh());
  strip->SetPrimitiveType(TriMesh::PT_TRIANGLE_STRIP);
  strip->Reallocate(10, 4);
  // A strip of 4 triangles needs 4 + 2 indices; the list below needs 3 * 4 = 12. Smoothing groups
  // are sized by triangle and vertices by vertex, whichever primitive is set.
  EXPECT_EQ(6, strip->GetIndices()->GetQuantity());
  EXPECT_EQ(4, strip->GetSmoothingGroups()->GetQuantity());
  EXPECT_EQ(10, strip->GetVertices()->GetQuantity());
  RefPtr<TriMesh> list(new TriMesh());
  list->Reallocate(3, 4);
  EXPECT_EQ(12, list->GetIndices()->GetQuantity());
  SmartIntDataContainer* groups = list->GetSmoothingGroups();
  // Zero quantities drop the vertex container, but the smoothing groups remain the same object as
  // before. Code that calls Reallocate cannot take it as clearing everything.
  list->Reallocate(0, 0);
  EXPECT_EQ(nullptr, list->GetVertices());
  EXPECT_EQ(groups, list->GetSmoothingGroups());
}

TEST_F(GeometryTest, CloneSharesTheData) {
  RefPtr<TriMesh> mesh = Mesh(kCorners, {0, 1, 2}, {0});
  mesh->SetPrimitiveType(TriMesh::PT_TRIANGLE_STRIP);
  // The new object goes straight into a RefPtr, which releases it at the end of the test. The copy
  // has the same container pointers, so writing to the vertices or indices of one mesh would
  // change the other.
  RefPtr<Object> clone(mesh->Clone());
  TriMesh* copy = clone->CastTo<TriMesh>();
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(mesh->GetVertices(), copy->GetVertices());
  EXPECT_EQ(mesh->GetIndices(), copy->GetIndices());
  EXPECT_EQ(TriMesh::PT_TRIANGLE_STRIP, copy->GetPrimitiveType());
  // A class without a clone of its own answers null, so callers have to check the result of Clone
  // before using it.
  EXPECT_EQ(nullptr, RefPtr<Node>(new Node())->Clone());
}

TEST_F(GeometryTest, WorldBoundUsesTheLocalTransformInTheParentFrame) {
  RefPtr<Node> parent(new Node(1, 1));
  parent->local_translate = Vector3(10, 0, 0);
  RefPtr<TriMesh> mesh = Mesh({{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {});
  parent->SetChild(0, mesh);
  mesh->local_translate = Vector3(1, 0, 0);
  parent->UpdateWorldState(0.0f);
  // The parent's shift by 10 does not appear in the result: bound is the model bound moved by the
  // mesh's own translation, and so is given in the parent's frame even after a full update from
  // the parent.
  ExpectNear(mesh->model_bound.centre + Vector3(1, 0, 0), mesh->bound.centre);
  // With unequal scales the radius grows by the largest of the three, here 3, so that the sphere
  // still encloses the stretched mesh. ComputeWorldBound is called directly, without another
  // update from the parent.
  mesh->local_scale = Vector3(1, 3, 2);
  mesh->ComputeWorldBound();
  EXPECT_NEAR(3.0f * mesh->model_bound.radius, mesh->bound.radius, kTolerance);
}

TEST_F(GeometryTest, BufferUsageFollowsTheControllers) {
  RefPtr<TriMesh> plain = Mesh(kCorners, {0, 1, 2}, {});
  plain->ChooseBufferUsage();
  EXPECT_EQ(SmartDataContainer::USAGE_STATIC, plain->GetVertices()->GetUsage());
  EXPECT_EQ(SmartDataContainer::USAGE_STATIC, plain->GetIndices()->GetUsage());
  RefPtr<TriMesh> skinned = Mesh(kCorners, {0, 1, 2}, {});
  // Mesh supplies only vertices, indices and groups, so this call provides the normals, colours
  // and texture coordinates whose usage is checked below.
  skinned->Reallocate(8, 1);
  skinned->AttachController(new FakeSkinController());
  skinned->ChooseBufferUsage();
  // The skin controller makes just the vertices and normals dynamic; colours and texture
  // coordinates stay static.
  EXPECT_EQ(SmartDataContainer::USAGE_DYNAMIC, skinned->GetVertices()->GetUsage());
  EXPECT_EQ(SmartDataContainer::USAGE_DYNAMIC, skinned->GetNormals()->GetUsage());
  EXPECT_EQ(SmartDataContainer::USAGE_STATIC, skinned->GetColors()->GetUsage());
  EXPECT_EQ(SmartDataContainer::USAGE_STATIC, skinned->GetTextureCoordinates(2)->GetUsage());
  RefPtr<TriMesh> empty(new TriMesh());
  empty->ChooseBufferUsage();
  // A default mesh has a vertex container, but an empty one, and no usage is chosen for it.
  EXPECT_EQ(SmartDataContainer::USAGE_NONE, empty->GetVertices()->GetUsage());
}

TEST_F(GeometryTest, CgFXCoordinatesWithoutColoursGetAColourContainer) {
  // These coordinates are the only optional data passed, so the colour container found afterwards
  // must have been made by the constructor, one entry for each of the 3 vertices. The model bound
  // is also ready without a further call: x runs from 0 to 1, so its centre is at 0.5.
  RefPtr<SmartVector2fDataContainer> cgfx(new SmartVector2fDataContainer(3));
  RefPtr<TriMesh> mesh(new TriMesh(3, Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, cgfx, nullptr, nullptr, 1, Ints({0, 1, 2}), nullptr));
  ASSERT_NE(nullptr, mesh->GetColors());
  EXPECT_EQ(3, mesh->GetColors()->GetQuantity());
  EXPECT_NEAR(0.5f, mesh->model_bound.centre.x, kTolerance);
}

TEST_F(GeometryTest, MeshesRebuildOrKeepTheirNormalsAcrossAStream) {
  // Two triangles of one face in group 1 give corner 0 the sum (0, 0, -8). This mesh has smoothing
  // groups, and the same normal must be there again after loading.
  RefPtr<TriMesh> grouped = Mesh(kCorners, {0, 3, 2, 0, 2, 1}, {1, 1});
  grouped->ComputeModelNormals();
  const Vector3 expected = (*grouped->GetNormals())[0];
  RefPtr<TriMesh> stored = Mesh(kCorners, {0, 3, 2}, {});
  RefPtr<SmartVector3fDataContainer> normals(new SmartVector3fDataContainer(8));
  (*normals)[5] = Vector3(0, 7, 0);
  stored->SetData(8, stored->GetVertices(), normals, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                  stored->GetIndices(), stored->GetSmoothingGroups());
  const std::vector<uint8_t> data = SaveObjects({grouped, stored});
  Stream in;
  ASSERT_TRUE(LoadObjects(in, data));
  TriMesh* a = in.GetTopLevel(0)->CastTo<TriMesh>();
  TriMesh* b = in.GetTopLevel(1)->CastTo<TriMesh>();
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  ASSERT_NE(nullptr, a->GetNormals());
  ExpectNear(expected, (*a->GetNormals())[0]);
  ASSERT_NE(nullptr, b->GetNormals());
  ExpectNear(Vector3(0, 7, 0), (*b->GetNormals())[5]);
}

TEST_F(GeometryTest, EmptyContainersComeBackAsNone) {
  RefPtr<TriMesh> mesh = Mesh(kCorners, {0, 1, 2}, {});
  ASSERT_EQ(nullptr, mesh->GetNormals());
  // The default constructor leaves empty containers in place, not null pointers. After a round
  // trip the getters return null instead, so code that handles loaded meshes must test for null as
  // well as for zero entries.
  RefPtr<TriMesh> with_empty(new TriMesh());
  const std::vector<uint8_t> data = SaveObjects({with_empty});
  Stream in;
  ASSERT_TRUE(LoadObjects(in, data));
  TriMesh* loaded = in.GetTopLevel(0)->CastTo<TriMesh>();
  EXPECT_EQ(nullptr, loaded->GetNormals());
  EXPECT_EQ(nullptr, loaded->GetVertices());
  EXPECT_EQ(nullptr, loaded->GetIndices());
}

TEST_F(GeometryTest, PostLoadKeepsQuantitiesAndIndicesWithinTheContainers) {
  RefPtr<TriMesh> mesh = Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 7, 2, -4, 0, 1, 2}, {});
  RefPtr<SmartVector3fDataContainer> short_normals(new SmartVector3fDataContainer(1));
  RefPtr<TriMesh> wide = Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 7, 2, -4, 0, 1, 2}, {});
  // The quantities 50 and 40 far exceed the data: 3 vertices, and 8 indices that make two whole
  // triangles. SetData accepts them, and they are brought down to 3 and 2 when the mesh is loaded.
  wide->SetData(50, wide->GetVertices(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 40,
                wide->GetIndices(), nullptr);
  mesh->SetData(50, mesh->GetVertices(), short_normals, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 40,
                mesh->GetIndices(), nullptr);
  const std::vector<uint8_t> data = SaveObjects({wide, mesh});
  Stream in;
  ASSERT_TRUE(LoadObjects(in, data));
  TriMesh* checked = in.GetTopLevel(0)->CastTo<TriMesh>();
  EXPECT_EQ(3, checked->GetVertexQuantity());
  EXPECT_EQ(2, checked->GetTriangleQuantity());
  // Index 7 lies past the last vertex and -4 before the first, so both become 0. The entries in
  // range keep their values, including the last two, which belong to no whole triangle.
  EXPECT_EQ((std::vector<int32_t>{0, 1, 0, 2, 0, 0, 1, 2}), checked->GetIndices()->GetVector());
  TriMesh* loaded = in.GetTopLevel(1)->CastTo<TriMesh>();
  // The one-entry normal container limits the vertices to one: every index becomes 0.
  EXPECT_EQ(1, loaded->GetVertexQuantity());
  EXPECT_EQ(2, loaded->GetTriangleQuantity());
  for (int32_t index : loaded->GetIndices()->GetVector()) EXPECT_EQ(0, index);
  Vector3 a(5, 5, 5), b(5, 5, 5), c(5, 5, 5);
  // Only triangles 0 and 1 exist, so the call must leave its three outputs as they were. Filling
  // them with 5 beforehand makes a stray write visible.
  loaded->GetTriangle(3, a, b, c);
  ExpectNear(Vector3(5, 5, 5), a);
  // Three times this number is about 3.2 billion, more than a 32-bit int can hold, so a range
  // check that multiplied first in int would overflow.
  loaded->GetTriangle(INT32_MAX / 2, a, b, c);  // far past the indices, without overflowing
  ExpectNear(Vector3(5, 5, 5), a);
}

TEST_F(GeometryTest, MendingIndicesLeavesASharedIndexContainerAlone) {
  // Two meshes share one index list; only the smaller one finds indices beyond its vertices.
  RefPtr<TriMesh> big =
      Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2, 3, 4, 5}, {});
  RefPtr<TriMesh> small = Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {});
  // Replaces the small mesh's indices with the big mesh's container. Entries 3, 4 and 5 are valid
  // for six vertices but not for three.
  small->SetData(3, small->GetVertices(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                 big->GetIndices(), nullptr);
  // Both orders are tried because the result must not depend on whether the mesh that needs
  // mending is loaded before or after the one that does not. Mending in place would leave the big
  // mesh with zeros in its last triangle.
  for (const std::vector<Object*>& order : {std::vector<Object*>{big, small}, std::vector<Object*>{small, big}}) {
    const std::vector<uint8_t> data = SaveObjects(order);
    Stream in;
    ASSERT_TRUE(LoadObjects(in, data));
    const bool big_first = order[0] == big.Get();
    TriMesh* loaded_big = in.GetTopLevel(big_first ? 0 : 1)->CastTo<TriMesh>();
    TriMesh* loaded_small = in.GetTopLevel(big_first ? 1 : 0)->CastTo<TriMesh>();
    ASSERT_NE(nullptr, loaded_big);
    ASSERT_NE(nullptr, loaded_small);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 5}), loaded_big->GetIndices()->GetVector());
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 0, 0, 0}), loaded_small->GetIndices()->GetVector());
  }
}

constexpr std::size_t kMB = std::size_t{1} << 20;

// Meshes loaded under a scene budget of that many bytes, named "shared.oxa".
struct BudgetedLoad {
  explicit BudgetedLoad(std::size_t byte_limit) : budget(std::make_shared<SceneBudget>("shared.oxa")) {
    budget->SetByteLimit(byte_limit);
  }
  std::vector<TriMesh*> Load(const std::vector<Object*>& objects) {
    // Saving comes before the scope opens, so the budget is in force for the load alone. The
    // returned pointers belong to objects read through the member stream in, so the BudgetedLoad
    // must be kept while they are used.
    const std::vector<uint8_t> data = SaveObjects(objects);
    const ScopedSceneBudget scope(budget);
    EXPECT_TRUE(LoadObjects(in, data));
    std::vector<TriMesh*> meshes;
    for (int i = 0; i < in.GetTopLevelCount(); ++i) meshes.push_back(in.GetTopLevel(i)->CastTo<TriMesh>());
    return meshes;
  }
  // Declared before in and so destroyed after it: the stream goes first while this reference still
  // keeps the budget alive.
  std::shared_ptr<SceneBudget> budget;
  Stream in;
};

TEST_F(GeometryTest, MeshesSharingAnIndexContainerShareOneMendedCopy) {
  // 1000 meshes share 1000 vertices and one index list of 64K entries naming
  // vertices up to 999; each case gives the meshes other vertex quantities.
  constexpr int kMeshes = 1000;
  constexpr int kIndices = 1 << 16;
  // One copy of the list is 65536 entries of four bytes, or 262144 bytes.
  constexpr std::size_t kCopyBytes = 4 * kIndices;
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(kMeshes));
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(kIndices));
  for (int i = 0; i < kIndices; ++i) (*indices)[i] = i % kMeshes;
  struct CaseC {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing; they may still
    // name kMeshes because it is constexpr.
    int (*vertex_quantity)(int mesh);
    std::size_t byte_limit;
    std::size_t copies;  // mended copies made and held
    int refused;         // meshes left with the shared list
  };
  const CaseC cases[] = {
      {"one quantity, too few", [](int) { return 10; }, SceneBudget::DEFAULT_BYTE_LIMIT, 1, 0},
      {"two quantities, too few", [](int m) { return m % 2 == 0 ? 10 : 20; }, SceneBudget::DEFAULT_BYTE_LIMIT, 2, 0},
      {"every vertex", [](int) { return kMeshes; }, SceneBudget::DEFAULT_BYTE_LIMIT, 0, 0},
      {"each its own quantity, past the budget", [](int m) { return m + 1; }, 4 * kCopyBytes, 4, kMeshes - 5},
  };
  for (const CaseC& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::vector<RefPtr<TriMesh>> meshes;
    std::vector<Object*> objects;
    for (int m = 0; m < kMeshes; ++m) {
      // No smoothing groups are passed, so no normals are rebuilt and the bytes in use come from
      // the index copies alone.
      meshes.emplace_back(new TriMesh(tc.vertex_quantity(m), vertices, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, kIndices / 3, indices, nullptr));
      objects.push_back(meshes.back());
    }
    platform::DebugOutputCapture debug;
    BudgetedLoad load(tc.byte_limit);
    const std::vector<TriMesh*> loaded = load.Load(objects);
    ASSERT_EQ(loaded.size(), static_cast<std::size_t>(kMeshes));
    std::set<const SmartIntDataContainer*> lists;
    int refused = 0;
    for (const TriMesh* mesh : loaded) {
      lists.insert(mesh->GetIndices());
      const std::vector<int32_t>& held = mesh->GetIndices()->GetVector();
      ASSERT_EQ(held.size(), static_cast<std::size_t>(kIndices));
      // An index beyond the vertices shows that the mesh still has the unmended list. Whoever
      // draws or walks such a mesh has to allow for this after a refusal.
      if (*std::max_element(held.begin(), held.end()) >= mesh->GetVertexQuantity()) ++refused;
    }
    // Exact equality shows that one copy serves the meshes with the same vertex quantity, and that
    // the loaded list itself is not charged.
    EXPECT_EQ(load.budget->GetBytesInUse(), tc.copies * kCopyBytes);
    EXPECT_EQ(refused, tc.refused);
    // The copies, and the loaded list itself where it fits or a copy was refused.
    EXPECT_EQ(lists.size(), tc.copies + (tc.copies == 0 || tc.refused > 0 ? 1 : 0));
    // However many meshes are refused, the scene is reported once: 995 refusals still give a
    // single line.
    EXPECT_EQ(CountLines(debug.text(), "Scene 'shared.oxa'"), tc.refused > 0 ? 1 : 0) << debug.text();
  }
}

TEST_F(GeometryTest, RebuiltNormalsAreHeldFromTheSceneBudget) {
  // 600 vertices at one point in one smoothing group: each triangle's list
  // names all of them three times (1M entries for 600 triangles).
  const int kPoints = 600;
  std::vector<int32_t> fan;
  for (int t = 0; t < kPoints; ++t) {
    // Triangle t uses vertices t, t + 1 and t + 2, wrapping round at the end, so each vertex is
    // used. With equal positions and one group, each of the three corners lists all 600 vertices:
    // 600 * 3 * 600 = 1,080,000 entries. That is more than 1,048,576, so the 1 MB limit would be
    // passed even at one byte an entry.
    for (int c = 0; c < 3; ++c) fan.push_back((t + c) % kPoints);
  }
  RefPtr<TriMesh> crowded =
      Mesh(std::vector<Vector3>(kPoints, Vector3(1, 2, 3)), fan, std::vector<int32_t>(kPoints, 1));
  // 100 meshes sharing 20000 vertices and their smoothing groups: each
  // rebuilds normals and groups of its own.
  std::vector<Vector3> grid;
  for (int v = 0; v < 20000; ++v) grid.emplace_back(static_cast<float>(v % 100), static_cast<float>(v / 100), 0.0f);
  std::vector<int32_t> strip_indices;
  for (int v = 0; v < 20000; ++v) strip_indices.push_back(v);
  RefPtr<TriMesh> first = Mesh(grid, strip_indices, std::vector<int32_t>(19998, 1), TriMesh::PT_TRIANGLE_STRIP);
  std::vector<RefPtr<TriMesh>> sharing;
  // Clone shares containers, so the 100 meshes have one set of vertices, indices and groups
  // between them. Normals of three floats for 20000 vertices take 240,000 bytes a mesh, so fewer
  // than 18 sets fit in 4 MB, even before the groups are counted.
  for (int m = 0; m < 100; ++m) sharing.emplace_back(static_cast<TriMesh*>(first->Clone()));
  struct CaseC {
    const char* name;
    std::vector<Object*> objects;
    std::size_t byte_limit;
  };
  std::vector<Object*> sharing_objects(sharing.begin(), sharing.end());
  const CaseC cases[] = {
      {"one mesh, lists past the budget", {crowded}, kMB},
      {"many meshes, normals past the budget", sharing_objects, 4 * kMB},
  };
  for (const CaseC& tc : cases) {
    SCOPED_TRACE(tc.name);
    platform::DebugOutputCapture debug;
    BudgetedLoad load(tc.byte_limit);
    const std::vector<TriMesh*> loaded = load.Load(tc.objects);
    int refused = 0;
    for (TriMesh* mesh : loaded) {
      // Success is all or nothing: a mesh that keeps its triangles must have a normal for each
      // vertex and a normal group for each triangle.
      if (mesh->GetTriangleQuantity() > 0) {
        ASSERT_NE(mesh->GetNormals(), nullptr);
        EXPECT_EQ(mesh->GetNormals()->GetQuantity(), mesh->GetVertexQuantity());
        EXPECT_EQ(mesh->GetNormalGroupCount(), mesh->GetTriangleQuantity());
        continue;
      }
      // Refused: left without triangles, and an update does not ask again.
      ++refused;
      EXPECT_EQ(mesh->GetNormalGroupCount(), 0);
      const std::size_t held = load.budget->GetBytesInUse();
      // With the triangle quantity at zero there is nothing to compute, so a second call must
      // leave the byte count unchanged and must not bring the triangles back.
      mesh->ComputeModelNormals();
      EXPECT_EQ(load.budget->GetBytesInUse(), held);
      EXPECT_EQ(mesh->GetTriangleQuantity(), 0);
    }
    // The exact number refused is left open, but at least one is required; otherwise the limit
    // would never have been reached.
    EXPECT_GT(refused, 0);
    EXPECT_LE(load.budget->GetBytesInUse(), tc.byte_limit);
    EXPECT_EQ(CountLines(debug.text(), "Scene 'shared.oxa'"), 1) << debug.text();
  }
}

TEST_F(GeometryTest, DrawBeforePropagationIssuesNoStateCalls) {
  RecordingRenderer renderer;
  RefPtr<Camera> camera(new Camera());
  renderer.SetCamera(camera);
  RefPtr<Polypoint> points(new Polypoint(2, Points({{0, 0, 0}, {1, 1, 1}}), nullptr, nullptr, nullptr));
  RefPtr<Polyline> line(new Polyline(2, Points({{0, 0, 0}, {1, 1, 1}}), nullptr, nullptr, nullptr, false));
  // The objects are drawn without a call to UpdateWorldState first. The recorded calls must hold
  // just the two draws, in order, with no render state set before either of them.
  renderer.DrawScene(points);
  renderer.DrawScene(line);
  EXPECT_EQ((std::vector<std::string>{"DrawPolypoint", "DrawPolyline"}), renderer.calls);
}

// One index a vertex, held from the scene: without room a point set or a
// line has none, and nothing active.
TEST_F(GeometryTest, PointAndLineIndicesAreHeldFromTheSceneBudget) {
  for (const bool room : {true, false}) {
    SCOPED_TRACE(room);
    auto budget = std::make_shared<SceneBudget>("lines.oxa");
    // Two vertices need two four-byte indices, 8 bytes for each object. A limit of 7 is one byte
    // short for either of them, whereas 1000 holds both.
    budget->SetByteLimit(room ? 1000 : 2 * 4 - 1);
    const ScopedSceneBudget scope(budget);
    platform::DebugOutputCapture capture;
    RefPtr<Polypoint> points(new Polypoint(2, Points({{0, 0, 0}, {1, 1, 1}}), nullptr, nullptr, nullptr));
    RefPtr<Polyline> line(new Polyline(2, Points({{0, 0, 0}, {1, 1, 1}}), nullptr, nullptr, nullptr, false));
    // The budget's scope covers construction as well as PostLoad, so both steps run under the same
    // limit. Two rounds of index building must not be charged twice, which the total of 16 bytes
    // below confirms.
    points->PostLoad();
    line->PostLoad();
    const int kept = room ? 2 : 0;
    EXPECT_EQ(static_cast<int>(points->GetPointIndices().size()), kept);
    EXPECT_EQ(points->GetActiveQuantity(), kept);
    EXPECT_EQ(line->GetSegmentIndices()->GetElementCount(), kept);
    EXPECT_EQ(line->GetActiveQuantity(), kept);
    EXPECT_EQ(budget->GetBytesInUse(), room ? 16u : 0u);
    // The scene is named in the debug output exactly when there was no room.
    EXPECT_EQ(capture.text().find("Scene 'lines.oxa'") != std::string::npos, !room);
  }
}

TEST_F(GeometryTest, PolylineNormalsPointAwayFromEachBend) {
  auto normals_of = [](const std::vector<Vector3>& points, bool closed) {
    const int n = static_cast<int>(points.size());
    RefPtr<Polyline> line(new Polyline(n, Points(points), new SmartVector3fDataContainer(n), nullptr, nullptr, closed));
    line->ComputeModelNormals();
    return line->GetNormals()->GetVector();
  };
  const float h = std::sqrt(0.5f);
  auto open = normals_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
  // At the bend the line arrives along +x and leaves along +y. The normal is the first direction
  // minus the second, scaled to unit length, which points to the outer side of the corner: (h, -h,
  // 0).
  ExpectNear(Vector3(h, -h, 0), open[1]);
  // An end of an open line has no bend of its own and takes the normal of its neighbour.
  ExpectNear(open[1], open[0]);
  ExpectNear(open[1], open[2]);
  const std::vector<Vector3> square = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  auto closed = normals_of(square, true);
  // Closing the line gives the first and last vertices two neighbours each, so the four corners
  // are treated alike. Corner (-1, -1) arrives along -y and leaves along +x, which gives a normal
  // along its own diagonal.
  for (int i = 0; i < 4; ++i) ExpectNear(Unit(square[i]), closed[i]);
  auto straight = normals_of({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false);
  // The two directions are equal and cancel, so a straight stretch has a zero normal. Code that
  // uses these normals cannot count on unit length.
  ExpectNear(Vector3(0, 0, 0), straight[1]);
  // A single vertex or a missing normal container is left alone.
  RefPtr<Polyline> lonely(new Polyline(1, Points({{0, 0, 0}}), nullptr, nullptr, nullptr, false));
  lonely->ComputeModelNormals();
  EXPECT_EQ(nullptr, lonely->GetNormals());
}

TEST_F(GeometryTest, PolylineAndPolypointKeepTheirFieldsAcrossAStream) {
  RefPtr<Polyline> line(new Polyline(3, Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), nullptr, nullptr, nullptr, true));
  // Two active vertices out of three, so that a value reset to the full quantity on loading would
  // be noticed.
  line->SetActiveQuantity(2);
  RefPtr<Polypoint> points(new Polypoint(2, Points({{0, 0, 0}, {1, 1, 1}}), nullptr, nullptr, nullptr));
  const std::vector<uint8_t> data = SaveObjects({line, points});
  // The 26 bytes are two "Top Level" markers, each a four-byte length and nine characters. The
  // rest is the two objects and their vertex containers. The line's segment indices have no record
  // in this sum, yet they are present after loading.
  EXPECT_EQ(static_cast<std::size_t>(26 + line->GetStreamSize() + points->GetStreamSize()) +
                static_cast<std::size_t>(line->GetVertices()->GetStreamSize() + points->GetVertices()->GetStreamSize()),
            data.size());
  Stream in;
  ASSERT_TRUE(LoadObjects(in, data));
  Polyline* l = in.GetTopLevel(0)->CastTo<Polyline>();
  Polypoint* p = in.GetTopLevel(1)->CastTo<Polypoint>();
  ASSERT_NE(nullptr, l);
  ASSERT_NE(nullptr, p);
  EXPECT_TRUE(l->GetClosed());
  EXPECT_EQ(2, l->GetActiveQuantity());
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), l->GetSegmentIndices()->GetVector());
  EXPECT_EQ(2, p->GetActiveQuantity());
  EXPECT_EQ((std::vector<int32_t>{0, 1}), p->GetPointIndices());
  Vector3 a(0, 0, 0), b(0, 0, 0);
  // Segment 2 starts at the last vertex. The line is closed, so it ends at vertex 0 instead of
  // running past the data.
  l->GetSegment(2, a, b);
  ExpectNear(Vector3(1, 1, 0), a);
  ExpectNear(Vector3(0, 0, 0), b);
}

TEST_F(GeometryTest, ScreenPolygonFansFromItsFirstVertex) {
  RefPtr<ScreenPolygon> polygon(new ScreenPolygon(5, Points({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}}),
                                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_NE(nullptr, polygon->GetMesh());
  EXPECT_EQ(3, polygon->GetMesh()->GetTriangleQuantity());
  // Five vertices give 5 - 2 = 3 triangles, each made of vertex 0 and two neighbouring vertices.
  // Such a fan covers the outline properly when the polygon is convex, as it is here.
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}), polygon->GetMesh()->GetIndices()->GetVector());
  polygon->SetName("overlay");
  const std::vector<uint8_t> data = SaveObjects({polygon});
  Stream in;
  ASSERT_TRUE(LoadObjects(in, data));
  ScreenPolygon* loaded = in.GetTopLevel(0)->CastTo<ScreenPolygon>();
  ASSERT_NE(nullptr, loaded);
  ASSERT_NE(nullptr, loaded->GetMesh());
  EXPECT_EQ(3, loaded->GetMesh()->GetTriangleQuantity());
  // The search must return the polygon itself and not the mesh inside it.
  EXPECT_EQ(loaded, loaded->FindByName("overlay"));
}

}  // namespace
