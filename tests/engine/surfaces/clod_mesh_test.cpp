/*
 * Tests the collapse records of a mesh and the ClodMesh that changes its level of detail with
 * them. The builder reorders vertices and triangles in place so that each level is a prefix of
 * both arrays. Applying a record overwrites the listed index positions with the kept vertex, and
 * undoing it writes the thrown vertex back, so records must be undone in reverse order. The
 * ClodMesh tests set a target record, apply it by selecting or drawing, and compare the index
 * container. The stream tests save a mesh, in places alter its bytes, and check what loading
 * restores, clamps or refuses.
 */
#include "engine/surfaces/clod/clod_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "engine/surfaces/clod/collapse_record_builder.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/surfaces/surface_test_support.h"

namespace {

using PositionTriangle = std::tuple<float, float, float, float, float, float, float, float, float>;

// The triangles as position triples rotated to their smallest corner: independent of vertex numbering.
std::multiset<PositionTriangle> TrianglesByPosition(const std::vector<Vector3>& v, const int32_t* indices,
                                                    int triangles) {
  std::multiset<PositionTriangle> result;
  for (int t = 0; t < triangles; ++t) {
    PositionTriangle best;
    for (int k = 0; k < 3; ++k) {
      const Vector3& a = v[static_cast<std::size_t>(indices[3 * t + k])];
      const Vector3& b = v[static_cast<std::size_t>(indices[3 * t + (k + 1) % 3])];
      const Vector3& c = v[static_cast<std::size_t>(indices[3 * t + (k + 2) % 3])];
      // Rotation keeps the winding: for distinct corners, (a, b, c) and (b, c, a) end up as the
      // same tuple, while the reversed (a, c, b) does not.
      const PositionTriangle rotated(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
      if (k == 0 || rotated < best) best = rotated;
    }
    result.insert(best);
  }
  return result;
}

// The arrays after the builder has rewritten them. The index vector keeps its input length, so
// when triangles were dropped the valid ones are the first `triangles` triples.
struct Built {
  std::vector<Vector3> vertices;
  std::vector<int32_t> indices;
  int triangles = 0;
  std::vector<CollapseRecord> records;
};

Built Build(std::vector<Vector3> vertices, std::vector<int32_t> indices) {
  Built b;
  b.vertices = std::move(vertices);
  b.indices = std::move(indices);
  CollapseMeshArrays mesh;
  mesh.vertex_quantity = static_cast<int>(b.vertices.size());
  // The builder writes through these pointers into the vectors of `b`, which must not be resized
  // before it returns.
  mesh.vertices = b.vertices.data();
  mesh.triangle_quantity = static_cast<int>(b.indices.size() / 3);
  mesh.indices = b.indices.data();
  CollapseRecordBuilder builder;
  b.records = builder.BuildCollapseRecords(mesh);
  // Read after the build, because the builder lowers the quantity when it drops triangles.
  b.triangles = mesh.triangle_quantity;
  return b;
}

TEST(CollapseRecordBuilderTest, MeshesThatCannotCollapseKeepOneRecord) {
  const std::vector<Vector3> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // A single triangle: every vertex on the boundary; slots count down in index order.
  Built one = Build({corners[0], corners[1], corners[2]}, {0, 1, 2});
  ASSERT_EQ(1u, one.records.size());
  EXPECT_EQ(3, one.records[0].vertex_quantity);
  EXPECT_EQ(1, one.records[0].triangle_quantity);
  EXPECT_EQ(corners[2], one.vertices[0]);
  EXPECT_EQ(corners[0], one.vertices[2]);
  // Vertex 0 moved to slot 2 and vertex 2 to slot 0, so {0, 1, 2} turns into {2, 1, 0} and still
  // names the same corners in the same order.
  EXPECT_EQ((std::vector<int32_t>{2, 1, 0}), one.indices);

  // No triangle: record 0 alone and the vertices where they were.
  Built none = Build({corners[0], corners[1], corners[2]}, {});
  ASSERT_EQ(1u, none.records.size());
  // Record 0 describes the full mesh and stands for no collapse, hence no kept vertex.
  EXPECT_EQ(-1, none.records[0].kept);
  EXPECT_EQ(3, none.records[0].vertex_quantity);
  EXPECT_EQ(0, none.records[0].triangle_quantity);
  EXPECT_EQ(corners[0], none.vertices[0]);

  // A closed tetrahedron: every collapse would duplicate a face.
  Built tetra = Build(corners, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
  EXPECT_EQ(1u, tetra.records.size());
  EXPECT_EQ(4, tetra.records[0].triangle_quantity);
}

// Applies records 1..k to the index array, checking each level, and back.
void ExpectLevelsArePrefixes(const Built& b) {
  std::vector<int32_t> indices = b.indices;
  // Starts at 1 because record 0 is the full level and has nothing to apply.
  for (std::size_t k = 1; k < b.records.size(); ++k) {
    const CollapseRecord& r = b.records[k];
    for (int32_t p : r.positions) indices[static_cast<std::size_t>(p)] = r.kept;
    EXPECT_EQ(b.records[k - 1].vertex_quantity - 1, r.vertex_quantity);
    // Collapsing an interior edge removes the two triangles that share it, along with one vertex.
    EXPECT_EQ(b.records[k - 1].triangle_quantity - 2, r.triangle_quantity);
    EXPECT_LT(r.kept, r.vertex_quantity);
    EXPECT_EQ(r.vertex_quantity, r.thrown);  // the thrown vertex is the first one out of use
    // Only the prefix that is still drawn is checked; triples behind it may have equal corners or
    // name vertices out of use.
    for (int i = 0; i < 3 * r.triangle_quantity; i += 3) {
      for (int j = 0; j < 3; ++j) EXPECT_LT(indices[static_cast<std::size_t>(i + j)], r.vertex_quantity);
      EXPECT_NE(indices[static_cast<std::size_t>(i)], indices[static_cast<std::size_t>(i + 1)]);
      EXPECT_NE(indices[static_cast<std::size_t>(i + 1)], indices[static_cast<std::size_t>(i + 2)]);
      EXPECT_NE(indices[static_cast<std::size_t>(i)], indices[static_cast<std::size_t>(i + 2)]);
    }
  }
  // The condition tests k and then lowers it, so with three records the body runs for 2 and 1, and
  // with one record not at all.
  for (std::size_t k = b.records.size(); k-- > 1;) {
    for (int32_t p : b.records[k].positions) indices[static_cast<std::size_t>(p)] = b.records[k].thrown;
  }
  EXPECT_EQ(b.indices, indices);
}

TEST(CollapseRecordBuilderTest, GridCollapsesInteriorVerticesIntoPrefixLevels) {
  for (int n : {3, 5}) {
    SCOPED_TRACE(n);
    const GridMesh grid = MakeGrid(n);
    const std::multiset<PositionTriangle> before =
        TrianglesByPosition(grid.vertices, grid.indices.data(), static_cast<int>(grid.indices.size() / 3));
    // Build takes its arrays by value, so `grid` keeps the original numbering.
    Built b = Build(grid.vertices, grid.indices);
    // A grid of side 3 has one interior vertex and gives 2 records; side 5 has nine and gives 10.
    EXPECT_EQ((n - 2) * (n - 2) + 1, static_cast<int>(b.records.size()));  // every interior vertex goes
    // The rewritten arrays describe the same triangles.
    EXPECT_EQ(before, TrianglesByPosition(b.vertices, b.indices.data(), b.triangles));
    ExpectLevelsArePrefixes(b);
  }
}

TEST(CollapseRecordBuilderTest, BadTrianglesAreDroppedAndUnusedVerticesKeepSlots) {
  GridMesh grid = MakeGrid(3);
  const std::size_t good = grid.indices.size() / 3;
  grid.vertices.emplace_back(9.0f, 9.0f, 9.0f);         // used by no triangle
  grid.indices.insert(grid.indices.end(), {0, 1, 4,     // duplicate
                                           4, 1, 0,     // reversed duplicate
                                           2, 2, 5,     // degenerate
                                           0, 1, 99,    // outside the vertices
                                           -1, 0, 1});  // negative
  Built b = Build(grid.vertices, grid.indices);
  // Thirteen triangles go in and the grid's own eight come out.
  EXPECT_EQ(static_cast<int>(good), b.triangles);
  EXPECT_EQ(static_cast<int>(good), b.records[0].triangle_quantity);
  // Nine grid vertices and the unused one, which is counted although no triangle refers to it.
  EXPECT_EQ(10, b.records[0].vertex_quantity);
  std::vector<Vector3> sorted_before = grid.vertices;
  std::vector<Vector3> sorted_after = b.vertices;
  auto less = [](const Vector3& a, const Vector3& c) { return std::tie(a.x, a.y, a.z) < std::tie(c.x, c.y, c.z); };
  std::sort(sorted_before.begin(), sorted_before.end(), less);
  std::sort(sorted_after.begin(), sorted_after.end(), less);
  EXPECT_EQ(sorted_before, sorted_after);  // a permutation: every vertex has a slot
  // The vector still has room for all thirteen triples. Cutting it to 24 indices limits the
  // apply-and-undo check to the triangles that were kept.
  b.indices.resize(3 * static_cast<std::size_t>(b.triangles));
  ExpectLevelsArePrefixes(b);
}

class ClodMeshTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  RefPtr<ClodMesh> MakeMesh(int n) {
    const GridMesh grid = MakeGrid(n);
    RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer());
    vertices->GetVector() = grid.vertices;
    RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer());
    indices->GetVector() = grid.indices;
    // No records are passed, so the mesh comes with records built from the grid.
    return RefPtr<ClodMesh>(new ClodMesh(static_cast<int>(grid.vertices.size()), vertices, nullptr, nullptr, nullptr,
                                         static_cast<int>(grid.indices.size() / 3), indices));
  }
};

TEST_F(ClodMeshTest, TargetWalksTheIndexContainerBothWays) {
  RefPtr<ClodMesh> mesh = MakeMesh(5);
  ASSERT_EQ(10, mesh->GetRecordCount());
  // A copy, since selecting a record rewrites the container itself.
  const std::vector<int32_t> full = mesh->GetIndices()->GetVector();
  EXPECT_EQ(25, mesh->GetVertexQuantity());
  EXPECT_EQ(32, mesh->GetTriangleQuantity());

  mesh->SetTargetRecord(100);  // clamped to the last record
  EXPECT_EQ(9, mesh->GetTargetRecord());
  // Setting the target leaves the indices alone; this call applies the records. Nine collapses
  // take 25 vertices to 16 and 32 triangles to 32 - 2 x 9 = 14.
  mesh->SelectRecord();
  EXPECT_EQ(16, mesh->GetVertexQuantity());
  EXPECT_EQ(14, mesh->GetTriangleQuantity());
  EXPECT_NE(full, mesh->GetIndices()->GetVector());

  mesh->SetTargetRecord(-5);
  mesh->SelectRecord();
  EXPECT_EQ(full, mesh->GetIndices()->GetVector());
  EXPECT_EQ(25, mesh->GetVertexQuantity());
  EXPECT_EQ(32, mesh->GetTriangleQuantity());

  RecordingRenderer renderer;
  mesh->SetTargetRecord(4);
  // Draw moves to the target by itself, without a call to SelectRecord before it.
  mesh->Draw(renderer);
  EXPECT_EQ(4, mesh->GetCurrentRecord());
  EXPECT_EQ(1, renderer.Count("DrawTriMesh"));
}

TEST_F(ClodMeshTest, SavedLevelLoadsBackAndCanReturnToFullDetail) {
  RefPtr<ClodMesh> mesh = MakeMesh(5);
  const std::vector<int32_t> full = mesh->GetIndices()->GetVector();
  mesh->SetTargetRecord(3);
  mesh->SelectRecord();
  const std::vector<uint8_t> data = SaveObject(mesh);
  RefPtr<Object> loaded = LoadObject(data);
  ClodMesh* copy = loaded ? loaded->CastTo<ClodMesh>() : nullptr;
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(3, copy->GetCurrentRecord());
  EXPECT_EQ(mesh->GetVertexQuantity(), copy->GetVertexQuantity());
  EXPECT_EQ(mesh->GetTriangleQuantity(), copy->GetTriangleQuantity());
  EXPECT_EQ(mesh->GetIndices()->GetVector(), copy->GetIndices()->GetVector());
  // The stream held the indices of level 3, so full detail can come back only by undoing the
  // loaded records 3, 2 and 1.
  copy->SetTargetRecord(0);
  copy->SelectRecord();
  EXPECT_EQ(full, copy->GetIndices()->GetVector());
  EXPECT_EQ(32, copy->GetTriangleQuantity());
}

TEST_F(ClodMeshTest, RecordsReachingOutsideTheContainersAreRefused) {
  struct Case {
    const char* name;
    CollapseRecord bad;
  };
  // Each record breaks one bound of a mesh with 9 vertices, 8 triangles and therefore 24 index
  // positions: position 3000, vertex 70, or 5000 triangles.
  CollapseRecord position_outside{0, 1, 2, 1, {3000}};
  CollapseRecord vertex_outside{0, 70, 2, 1, {}};
  CollapseRecord too_many_triangles{0, 1, 2, 5000, {}};
  const Case cases[] = {{"position", position_outside}, {"vertex", vertex_outside}, {"triangles", too_many_triangles}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GridMesh grid = MakeGrid(3);
    RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer());
    vertices->GetVector() = grid.vertices;
    RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer());
    indices->GetVector() = grid.indices;
    CollapseRecord first;
    first.vertex_quantity = 9;
    first.triangle_quantity = 8;
    // The records are handed in instead of being built, which lets the bad one reach the stream;
    // the refusal is expected from loading.
    RefPtr<ClodMesh> mesh(new ClodMesh(9, vertices, nullptr, nullptr, nullptr, 8, indices, {first, c.bad}));
    const std::vector<uint8_t> data = SaveObject(mesh);
    EXPECT_EQ(nullptr, LoadObject(data));
  }
}

TEST_F(ClodMeshTest, StoredRecordCountAndLevelsAreBounded) {
  RefPtr<ClodMesh> mesh = MakeMesh(3);
  mesh->SetTargetRecord(1);
  mesh->SelectRecord();
  const std::vector<uint8_t> data = SaveObject(mesh);
  int records_size = 0;
  for (const CollapseRecord& r : mesh->GetRecords()) records_size += r.GetStreamSize();
  // Three 4-byte integers, current record, target record and record count, stand directly before
  // the records, which end the mesh's own part of the stream. Subtracting the records and those 12
  // bytes from its end gives the offset of the first.
  const int fields = kFirstRecordOffset + mesh->GetStreamSize() - records_size - 12;

  std::vector<uint8_t> huge = data;
  PutInt(huge, fields + 8, 0x10000000);  // record count far past the bytes left
  EXPECT_EQ(nullptr, LoadObject(huge));

  std::vector<uint8_t> levels = data;
  PutInt(levels, fields, 77);      // current
  PutInt(levels, fields + 4, -3);  // target
  RefPtr<Object> loaded = LoadObject(levels);
  ClodMesh* copy = loaded ? loaded->CastTo<ClodMesh>() : nullptr;
  ASSERT_NE(nullptr, copy);
  // Levels out of range are clamped rather than refused: with two records, 77 becomes 1 and -3
  // becomes 0.
  EXPECT_EQ(1, copy->GetCurrentRecord());
  EXPECT_EQ(0, copy->GetTargetRecord());

  std::vector<uint8_t> no_records = data;
  PutInt(no_records, fields + 8, 0);
  // Keeps everything up to the zeroed count and then joins on what followed the records, so the
  // objects stored after the mesh are still found where reading continues.
  no_records.resize(static_cast<std::size_t>(fields + 12));
  no_records.insert(no_records.end(), data.begin() + fields + 12 + records_size, data.end());
  loaded = LoadObject(no_records);
  copy = loaded ? loaded->CastTo<ClodMesh>() : nullptr;
  ASSERT_NE(nullptr, copy);
  RecordingRenderer renderer;
  copy->SetTargetRecord(5);
  copy->Draw(renderer);  // draws as a plain mesh
  EXPECT_EQ(0, copy->GetCurrentRecord());
  EXPECT_EQ(1, renderer.Count("DrawTriMesh"));
}

}  // namespace
