/*
 * Checks a mesh that turns Bezier patches over shared control points into one inner triangle mesh.
 * The tests build a small control grid, make a BezierMesh from it and a list of patches, set a
 * tessellation level and look at the inner mesh, at pick records or at saved bytes. The stream
 * tests save a mesh that holds each kind of patch, change chosen bytes at computed offsets and
 * load the result. Those offsets depend on the record layout, so the tests first assert known
 * values there or load the unchanged bytes. The fixture compares the number of live objects before
 * and after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/foundation/stream.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/startup/engine_startup.h"
#include "engine/surfaces/bezier/bezier_cylinder2.h"
#include "engine/surfaces/bezier/bezier_cylinder3.h"
#include "engine/surfaces/bezier/bezier_mesh.h"
#include "engine/surfaces/bezier/bezier_mesh_pick_record.h"
#include "engine/surfaces/bezier/bezier_rectangle2.h"
#include "engine/surfaces/bezier/bezier_rectangle3.h"
#include "engine/surfaces/bezier/bezier_triangle2.h"
#include "engine/surfaces/bezier/bezier_triangle3.h"
#include "tests/engine/foundation/engine_test_classes.h"

namespace {

// A test's local variables are gone before TearDown runs, so references held in locals do not
// disturb the count. Anything a test keeps beyond its body would.
class BezierMeshTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite makes an object.
  static void SetUpTestSuite() { StartEngine(); }
  void SetUp() override { m_live = Object::GetLiveObjectCount(); }
  void TearDown() override { EXPECT_EQ(m_live, Object::GetLiveObjectCount()) << "objects leaked or freed twice"; }

  int m_live = 0;
};

// Consecutive indices: Range(0, 4) gives 0, 1, 2, 3, and a count of 0 gives an empty list.
std::vector<int32_t> Range(int first, int count) {
  std::vector<int32_t> indices(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) indices[static_cast<std::size_t>(k)] = first + k;
  return indices;
}

// A 4 x 4 grid of control points over [0, 3]^2 with a bump, its colours and texture coordinates.
struct ControlData {
  RefPtr<SmartVector3fDataContainer> points{new SmartVector3fDataContainer(16)};
  RefPtr<SmartColorRGBDataContainer> colors{new SmartColorRGBDataContainer(16)};
  RefPtr<SmartVector2fDataContainer> texture{new SmartVector2fDataContainer(16)};

  ControlData() {
    // Points run row by row, four to a row: k = 6 gives x = 2 and y = 1, with colour (2/3, 1/3,
    // 0.5). The raised points 5 and 6 are the two inner ones of the second row.
    for (int k = 0; k < 16; ++k) {
      const float x = float(k % 4);
      const float y = float(k / 4);
      (*points)[k] = Vector3(x, y, (k == 5 || k == 6) ? 1.0f : 0.0f);
      (*colors)[k] = ColorRGB(x / 3, y / 3, 0.5f);
      (*texture)[k] = Vector2(x / 3, y / 3);
    }
  }
};

// The ray parameter and surface point of one hit.
Vector3 HitPoint(const TriMesh& inner, const BezierMesh& mesh, const BezierMeshPickRecord& r) {
  // A record numbers its triangle within its patch, while the inner mesh stores the patches one
  // after another, so the triangles of the earlier patches are added first. This needs each patch
  // before the hit one to be present and to have been tessellated.
  int first_triangle = 0;
  for (int p = 0; p < r.patch; ++p)
    first_triangle += mesh.GetPatch(p)->GetTriangleQuantity(mesh.GetTessellationLevel());
  int i0 = 0, i1 = 0, i2 = 0;
  inner.GetTriangleIndices(first_triangle + r.triangle, i0, i1, i2);
  const auto& v = *inner.GetVertices();
  // The three weights add up to 1, so the sum is the point inside the triangle that they describe.
  return v[i0] * r.w0 + v[i1] * r.w1 + v[i2] * r.w2;
}

// Pick hands back raw pointers that the caller must delete. Wrapping them at once frees them also
// when an assertion leaves the test early.
std::vector<std::unique_ptr<PickRecord>> Pick(BezierMesh& mesh, const Vector3& origin, const Vector3& direction) {
  std::vector<PickRecord*> raw;
  mesh.Pick(origin, direction, raw);
  std::vector<std::unique_ptr<PickRecord>> owned;
  for (PickRecord* r : raw) owned.emplace_back(r);
  return owned;
}

// Every line of a tree and its descendants.
void CollectLines(const StringTree* tree, std::vector<std::string>& lines) {
  for (int i = 0; i < tree->GetStringCount(); ++i) lines.push_back(tree->GetString(i));
  for (int i = 0; i < tree->GetChildCount(); ++i) CollectLines(tree->GetChild(i), lines);
}

// Compares whole lines, so "patch quantity = 6" is not found in "patch quantity = 60". The tree
// belongs to the caller, hence the unique_ptr.
bool HasLine(const Object& object, const std::string& line) {
  std::unique_ptr<StringTree> tree(object.BuildStringTree(true));
  std::vector<std::string> lines;
  CollectLines(tree.get(), lines);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Patches that cannot be used must leave no gap: the null one and the one with index 16, where 0
// to 15 are valid, add neither vertices nor triangles.
TEST_F(BezierMeshTest, PatchesFillOneInnerMeshInOrder) {
  ControlData data;
  std::vector<RefPtr<BezierPatch>> patches;
  patches.emplace_back(new BezierRectangle3(Range(0, 16)));
  patches.emplace_back(nullptr);
  patches.emplace_back(new BezierTriangle2({0, 1, 2, 4, 5, 8}));
  patches.emplace_back(new BezierRectangle2({0, 1, 2, 4, 5, 6, 8, 9, 16}));  // reads past the controls
  RefPtr<BezierMesh> mesh(new BezierMesh(16, data.points, nullptr, nullptr, patches));
  TriMesh* inner = mesh->GetInnerMesh();
  ASSERT_NE(nullptr, inner);
  // A new mesh is tessellated at level 0 already, where a patch is just its corners: four vertices
  // and two triangles for the rectangle, three and one for the triangle.
  EXPECT_EQ(4 + 3, inner->GetVertexQuantity());
  EXPECT_EQ(2 + 1, inner->GetTriangleQuantity());

  // The inner pointer fetched above is used throughout, so a change of level has to refill the
  // same inner mesh instead of replacing it.
  for (int level : {1, 2, 3}) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(mesh->SetTessellationLevel(level));
    const int v0 = patches[0]->GetVertexQuantity(level);
    const int t0 = patches[0]->GetTriangleQuantity(level);
    ASSERT_EQ(v0 + patches[2]->GetVertexQuantity(level), inner->GetVertexQuantity());
    ASSERT_EQ(t0 + patches[2]->GetTriangleQuantity(level), inner->GetTriangleQuantity());
    // The same as tessellating each patch alone.
    RefPtr<TriMesh> alone(new TriMesh());
    // Tessellate writes into arrays that must already have their size. The two counters go in as
    // the first free vertex and triangle and come back advanced, so starting from 0 they end as
    // the patch's own totals.
    alone->Reallocate(patches[2]->GetVertexQuantity(level), patches[2]->GetTriangleQuantity(level));
    int vs = 0, ts = 0;
    ASSERT_TRUE(patches[2]->Tessellate(level, 16, data.points->GetElements(), nullptr, nullptr, *alone, vs, ts));
    for (int k = 0; k < vs; ++k) {
      EXPECT_EQ((*alone->GetVertices())[k], (*inner->GetVertices())[v0 + k]);
      EXPECT_EQ((*alone->GetNormals())[k], (*inner->GetNormals())[v0 + k]);
    }
    for (int t = t0; t < inner->GetTriangleQuantity(); ++t) {
      for (int c = 0; c < 3; ++c) {
        const int index = (*inner->GetIndices())[3 * t + c];
        EXPECT_GE(index, v0);
        // Indices refer to the vertex array shared by the patches, so each is shifted by the
        // vertices stored before its patch. With 25 vertices in the first patch at level 2, index
        // 3 of the patch alone becomes 28.
        EXPECT_EQ((*alone->GetIndices())[3 * (t - t0) + c] + v0, index);
      }
    }
  }
  // A refused level changes nothing, so the 3 from the last pass of the loop remains.
  EXPECT_FALSE(mesh->SetTessellationLevel(BezierPatch::MAX_LEVEL + 1));
  EXPECT_FALSE(mesh->SetTessellationLevel(-1));
  EXPECT_EQ(3, mesh->GetTessellationLevel());
}

TEST_F(BezierMeshTest, InnerMeshHoldsOnlyTheArraysThePatchesFill) {
  ControlData data;
  struct Case {
    const char* name;
    bool colors;
    bool texture;
  };
  for (const Case& c : {Case{"bare", false, false}, Case{"colours", true, false}, Case{"both", true, true}}) {
    SCOPED_TRACE(c.name);
    std::vector<RefPtr<BezierPatch>> patches{new BezierRectangle3(Range(0, 16))};
    // The two ways of giving no data are both covered: missing colours are a null pointer, missing
    // texture coordinates an empty container.
    RefPtr<BezierMesh> mesh(new BezierMesh(16, data.points, c.colors ? data.colors.Get() : nullptr,
                                           c.texture ? data.texture.Get() : new SmartVector2fDataContainer(), patches));
    ASSERT_TRUE(mesh->SetTessellationLevel(2));
    const TriMesh* inner = mesh->GetInnerMesh();
    // Null and empty count alike, so the test does not fix which of the two the inner mesh uses
    // for an array without data.
    auto filled = [](const SmartDataContainer* container) { return container != nullptr && container->HasEntries(); };
    EXPECT_TRUE(filled(inner->GetVertices()));
    EXPECT_TRUE(filled(inner->GetNormals()));
    EXPECT_EQ(c.colors, filled(inner->GetColors()));
    EXPECT_EQ(c.texture, filled(inner->GetTextureCoordinates(0)));
    for (int set = 1; set < 4; ++set) EXPECT_FALSE(filled(inner->GetTextureCoordinates(set)));
    EXPECT_FALSE(filled(inner->GetCgFXTextureCoordinates()));
    if (c.colors) {
      // Level 2 gives 5 x 5 vertices, and 2 * 5 + 2 = 12 is the middle one. The control colours
      // rise evenly from 0 to 1 in red and green and blue is 0.5 throughout, so each channel is
      // 0.5 there.
      const ColorRGB centre = (*inner->GetColors())[12];  // S(0.5, 0.5)
      EXPECT_NEAR(0.5f, centre.r, 1e-6f);
      EXPECT_NEAR(0.5f, centre.g, 1e-6f);
      EXPECT_NEAR(0.5f, centre.b, 1e-6f);
    }
  }
}

TEST_F(BezierMeshTest, PicksHitsWithTheirPatchTriangleAndWeights) {
  ControlData data;
  // The first patch takes columns 0 to 2 of the first three rows. The second takes columns 2 and 3
  // and repeats column 3, which supplies the third control point of each row without leaving the
  // grid.
  std::vector<RefPtr<BezierPatch>> patches{new BezierRectangle2({0, 1, 2, 4, 5, 6, 8, 9, 10}),
                                           new BezierRectangle2({2, 3, 3, 6, 7, 7, 10, 11, 11})};
  // A flat patch over [0, 2]^2 and a second one beside it over [2, 3] x [0, 2].
  for (int k : {5, 6}) (*data.points)[k].z = 0.0f;
  RefPtr<BezierMesh> mesh(new BezierMesh(16, data.points, nullptr, nullptr, patches));
  ASSERT_TRUE(mesh->SetTessellationLevel(2));
  // The bound must be up to date before picking, because a ray that misses it is dropped before
  // the triangles are looked at.
  mesh->UpdateWorldState(0.0f);
  mesh->ComputeWorldBound();

  // The same point is hit from above and from below, so triangles must count from both sides.
  for (float height : {5.0f, -5.0f}) {
    SCOPED_TRACE(height);
    const Vector3 origin(0.7f, 1.2f, height);
    auto hits = Pick(*mesh, origin, Vector3(0, 0, height > 0 ? -1.0f : 1.0f));
    ASSERT_EQ(1u, hits.size());
    const auto* record = dynamic_cast<const BezierMeshPickRecord*>(hits[0].get());
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(mesh.Get(), record->picked_object.Get());
    EXPECT_EQ(0, record->patch);
    // The direction has length 1 and the surface lies at z = 0, so the ray parameter equals the
    // starting height of 5.
    EXPECT_NEAR(5.0f, record->ray_t, 1e-5f);
    EXPECT_NEAR(1.0f, record->w0 + record->w1 + record->w2, 1e-5f);
    const Vector3 hit = HitPoint(*mesh->GetInnerMesh(), *mesh, *record);
    EXPECT_NEAR(0.7f, hit.x, 1e-5f);
    EXPECT_NEAR(1.2f, hit.y, 1e-5f);
  }
  // At x = 2.5 only the second patch is in the way, which shows that a record's patch number
  // counts through the list.
  auto beside = Pick(*mesh, Vector3(2.5f, 1.3f, 5.0f), Vector3(0, 0, -1));
  ASSERT_FALSE(beside.empty());
  EXPECT_EQ(1, static_cast<const BezierMeshPickRecord*>(beside[0].get())->patch);

  // A ray that misses the world bound finds nothing, though it would hit a triangle.
  mesh->bound = BoundingSphere(Vector3(50, 50, 50), 1.0f);
  EXPECT_TRUE(Pick(*mesh, Vector3(0.7f, 1.2f, 5.0f), Vector3(0, 0, -1)).empty());
}

TEST_F(BezierMeshTest, PickingStaysWithinShortInnerArrays) {
  ControlData data;
  std::vector<RefPtr<BezierPatch>> patches{new BezierRectangle3(Range(0, 16))};
  RefPtr<BezierMesh> mesh(new BezierMesh(16, data.points, nullptr, nullptr, patches));
  ASSERT_TRUE(mesh->SetTessellationLevel(2));
  // Without a bound that the ray meets, Pick would return early and the arrays would not be
  // tested.
  mesh->ComputeWorldBound();
  TriMesh* inner = mesh->GetInnerMesh();
  // Indices for one triangle only, one of them past the vertices.
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3));
  (*indices)[0] = 0;
  (*indices)[1] = 1;
  (*indices)[2] = 1000;
  // The mesh still claims its full number of triangles while the index array covers one. Pick
  // therefore has to check the array's length for the later triangles and the index value 1000 for
  // the first.
  inner->SetData(inner->GetVertexQuantity(), inner->GetVertices(), inner->GetNormals(), nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr, inner->GetTriangleQuantity(), indices, nullptr);
  EXPECT_TRUE(Pick(*mesh, Vector3(0.2f, 0.1f, 5.0f), Vector3(0, 0, -1)).empty());
}

TEST_F(BezierMeshTest, WorldStateBoundAndNamesReachTheInnerMesh) {
  ControlData data;
  std::vector<RefPtr<BezierPatch>> patches{new BezierTriangle3(Range(0, 10))};
  // The patch and the inner mesh share a name on purpose, so the lookups below also settle which
  // of them comes first.
  patches[0]->SetName("lid");
  RefPtr<BezierMesh> mesh(new BezierMesh(16, data.points, nullptr, nullptr, patches));
  mesh->GetInnerMesh()->SetName("lid");
  mesh->world_translate = Vector3(1, 2, 3);
  mesh->world_scale = 2.0f;
  mesh->local_translate = Vector3(4, 5, 6);
  mesh->UpdateWorldState(0.0f);
  mesh->ComputeWorldBound();
  // The inner mesh is compared with the outer one after the update, not with fixed numbers, so
  // these checks hold whatever the update makes of the local values.
  const TriMesh* inner = mesh->GetInnerMesh();
  EXPECT_EQ(mesh->world_translate, inner->world_translate);
  EXPECT_EQ(mesh->world_scale, inner->world_scale);
  // Compares bytes, so even a rounding difference or -0 against 0 would fail.
  EXPECT_EQ(0, std::memcmp(&mesh->world_matrix_with_offset, &inner->world_matrix_with_offset,
                           sizeof inner->world_matrix_with_offset));
  EXPECT_EQ(mesh->bound.centre, inner->bound.centre);
  EXPECT_EQ(mesh->bound.radius, inner->bound.radius);
  // A search for one object returns the patch; collecting gives the patches before the inner mesh,
  // each object once.
  EXPECT_EQ(patches[0].Get(), mesh->FindByName("lid"));
  std::vector<Object*> found;
  mesh->CollectByName("lid", found);
  EXPECT_EQ((std::vector<Object*>{patches[0].Get(), mesh->GetInnerMesh()}), found);
}

// A mesh of every concrete patch class, cylinders at their own levels, with colours and texture coordinates.
RefPtr<BezierMesh> EveryPatchKind(const ControlData& data, Stream& cylinders) {
  // The cylinders are read from hand-written records. After the frame come the degree, the number
  // of indices, the indices and the cylinder's own level. A degree of 2 needs two curves of three
  // points, so 6 indices; a degree of 3 needs 8.
  StreamBytes bytes;
  bytes.Frame("QsgBezierCylinder2", 1, "", 5, 0, true).Int(2).Int(6);
  // The first and the last row of the grid, three points each.
  for (int32_t i : {0, 1, 2, 12, 13, 14}) bytes.Int(i);
  bytes.Int(2);
  bytes.Frame("QsgBezierCylinder3", 2, "", 6, 0, true).Int(3).Int(8);
  // The left column of the grid, then the right one.
  for (int32_t i : {0, 4, 8, 12, 3, 7, 11, 15}) bytes.Int(i);
  // The level that the stream test expects back from patch 5.
  bytes.Int(1);
  EXPECT_TRUE(cylinders.LoadFromMemory(0, bytes.Size(), bytes.Data()));
  // Triangle patches list rows that get shorter by one: 0 1 2, then 4 5, then 8 for degree 2, and
  // rows of four, three, two and one for degree 3. The order matters to the tests below, which
  // rely on patch 0 being a rectangle of degree 2 and patch 5 a cylinder.
  std::vector<RefPtr<BezierPatch>> patches{new BezierRectangle2({0, 1, 2, 4, 5, 6, 8, 9, 10}),
                                           new BezierRectangle3(Range(0, 16)),
                                           new BezierTriangle2({0, 1, 2, 4, 5, 8}),
                                           new BezierTriangle3({0, 1, 2, 3, 4, 5, 6, 8, 9, 12}),
                                           static_cast<BezierPatch*>(cylinders.GetTopLevel(0)),
                                           static_cast<BezierPatch*>(cylinders.GetTopLevel(1))};
  patches[3]->SetName("third");
  RefPtr<BezierMesh> mesh(new BezierMesh(16, data.points, data.colors, data.texture, patches));
  mesh->SetName("surface");
  EXPECT_TRUE(mesh->SetTessellationLevel(2));
  return mesh;
}

// EXPECT is used since ASSERT cannot appear in a function that returns a value; after a failure
// the caller gets whatever was written.
std::vector<uint8_t> Save(Object* top) {
  Stream stream;
  stream.AddTopLevel(top);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(stream.SaveToBuffer(bytes));
  return bytes;
}

// Gives null when loading fails, when the first top-level object is missing and when it is not a
// BezierMesh. The returned reference keeps the mesh alive after the local stream is gone.
RefPtr<BezierMesh> LoadMesh(const std::vector<uint8_t>& bytes) {
  Stream stream;
  if (!stream.LoadFromMemory(0, static_cast<int>(bytes.size()), bytes.data())) return nullptr;
  return stream.GetTopLevel(0) != nullptr ? stream.GetTopLevel(0)->CastTo<BezierMesh>() : nullptr;
}

// Null and empty containers count as equal. The ASSERT leaves only this helper, so the calling
// test goes on with its other arrays.
template <class Container>
void ExpectSameElements(const Container* a, const Container* b) {
  ASSERT_EQ(a != nullptr && a->HasEntries(), b != nullptr && b->HasEntries());
  if (a != nullptr && a->HasEntries()) {
    EXPECT_EQ(a->GetVector(), b->GetVector());
  }
}

TEST_F(BezierMeshTest, StreamsKeepPatchesLevelAndTessellation) {
  ControlData data;
  Stream cylinders;
  RefPtr<BezierMesh> mesh = EveryPatchKind(data, cylinders);
  const std::vector<uint8_t> bytes = Save(mesh);
  RefPtr<BezierMesh> loaded = LoadMesh(bytes);
  ASSERT_TRUE(loaded);
  EXPECT_STREQ("surface", loaded->GetName());
  EXPECT_EQ(2, loaded->GetTessellationLevel());
  ASSERT_EQ(6, loaded->GetPatchQuantity());
  for (int p = 0; p < 6; ++p) {
    SCOPED_TRACE(p);
    const BezierPatch* a = mesh->GetPatch(p);
    const BezierPatch* b = loaded->GetPatch(p);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(a->GetTypeRecord(), b->GetTypeRecord());
    EXPECT_EQ(a->GetDegree(), b->GetDegree());
    EXPECT_EQ(a->GetIndices(), b->GetIndices());
    EXPECT_EQ(a->GetVertexQuantity(3), b->GetVertexQuantity(3));
  }
  EXPECT_EQ(1, static_cast<const BezierCylinder*>(loaded->GetPatch(5))->GetCylinderLevel());
  const TriMesh* a = mesh->GetInnerMesh();
  const TriMesh* b = loaded->GetInnerMesh();
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(a->GetVertexQuantity(), b->GetVertexQuantity());
  EXPECT_EQ(a->GetTriangleQuantity(), b->GetTriangleQuantity());
  ExpectSameElements(a->GetVertices(), b->GetVertices());
  ExpectSameElements(a->GetNormals(), b->GetNormals());
  ExpectSameElements(a->GetColors(), b->GetColors());
  ExpectSameElements(a->GetTextureCoordinates(0), b->GetTextureCoordinates(0));
  ExpectSameElements(a->GetIndices(), b->GetIndices());
  // Saving must not depend on object addresses or on how the mesh came to be, or the bytes would
  // differ between the two.
  EXPECT_EQ(bytes, Save(loaded)) << "a loaded mesh saves the same bytes";

  // Tessellating the loaded mesh again gives the stored surface.
  ASSERT_TRUE(loaded->SetTessellationLevel(2));
  ExpectSameElements(a->GetVertices(), loaded->GetInnerMesh()->GetVertices());
  ExpectSameElements(a->GetNormals(), loaded->GetInnerMesh()->GetNormals());

  EXPECT_TRUE(HasLine(*loaded, "patch quantity = 6"));
  EXPECT_TRUE(HasLine(*loaded, "tessellation level = 2"));
  EXPECT_TRUE(HasLine(*loaded->GetPatch(5), "cyln level = 1"));
  // Indices are printed with nothing between them, so 10, 2 and 3 read as 1023. Three are too few
  // for this class, but printing does not need a usable patch.
  RefPtr<BezierPatch> digits(new BezierTriangle2({10, 2, 3}));
  EXPECT_TRUE(HasLine(*digits, "indices = 1023"));
}

// Offset of the patch quantity in the saved bytes of a top-level mesh saved first.
std::size_t PatchQuantityOffset(const BezierMesh& mesh) {
  // The qualified call gives the size of the Geometry part alone, and the mesh's own fields start
  // right after it: the patch quantity, the level 4 bytes on, and the patch links from 8 bytes on.
  return 4 + std::strlen(Stream::TOP_LEVEL) + static_cast<std::size_t>(mesh.Geometry::GetStreamSize());
}

// Writes the lowest byte first: 9999, or 0x270F, becomes 0F 27 00 00, and -1 becomes four FF
// bytes. All four bytes must already exist in the vector.
void PutInt(std::vector<uint8_t>& bytes, std::size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

int32_t GetInt(const std::vector<uint8_t>& bytes, std::size_t at) {
  uint32_t v = 0;
  // Each byte is widened to unsigned before the shift; as a plain int, a byte of 0x80 or more
  // would not fit when moved up by 24 bits.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

TEST_F(BezierMeshTest, OldStreamsCarryThreeUnusedWordsAfterThePatchQuantity) {
  ControlData data;
  Stream cylinders;
  RefPtr<BezierMesh> mesh = EveryPatchKind(data, cylinders);
  std::vector<uint8_t> bytes = Save(mesh);
  const std::size_t at = PatchQuantityOffset(*mesh);
  // Makes sure that the offset is right before bytes are inserted there.
  ASSERT_EQ(6, GetInt(bytes, at));
  // Nonzero bytes, so a loader that took them for the level or a patch link would get wrong values
  // and the checks below would notice.
  const uint8_t unused[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4), unused, unused + 12);
  char dir[] = "/tmp/bezier_mesh_testXXXXXX";
  // mkdtemp replaces the X characters in place, so the name has to be a writable array.
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string path = std::string(dir) + "/old.v3d";
  for (const char* header : {"Vexil3D Version 1.01", "Vexil3D Version 1.02"}) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    // The header has 20 characters, and the 21st byte written is its terminating zero. The saved
    // buffer has no header of its own, so it goes in front here.
    std::fwrite(header, 1, 21, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Closing writes out what is still buffered, so it has to come before the load.
    std::fclose(file);
    Stream stream;
    const bool old_layout = std::strcmp(header, "Vexil3D Version 1.01") == 0;
    // The bytes after the header are the same both times: the three extra words are skipped under
    // 1.01 and make the load fail under 1.02.
    EXPECT_EQ(old_layout, stream.LoadFromFile(path)) << header;
    if (old_layout) {
      BezierMesh* loaded = stream.GetTopLevel(0)->CastTo<BezierMesh>();
      ASSERT_NE(nullptr, loaded);
      EXPECT_EQ(2, loaded->GetTessellationLevel());
      EXPECT_EQ(6, loaded->GetPatchQuantity());
      EXPECT_EQ(Save(mesh), Save(loaded)) << "saved again without the unused words";
    }
  }
  // rmdir removes only an empty directory, so the file goes first.
  std::remove(path.c_str());
  rmdir(dir);
}

// Records of a mesh, patches and inner mesh kept as stored whatever the patches hold.
TEST_F(BezierMeshTest, KeepsStoredRecordsWhosePatchesCannotBeUsed) {
  ControlData data;
  Stream cylinders;
  RefPtr<BezierMesh> mesh = EveryPatchKind(data, cylinders);
  const std::vector<uint8_t> good = Save(mesh);
  const std::size_t quantity_at = PatchQuantityOffset(*mesh);
  // The first index of the first rectangle record (patch 0).
  const std::string type = "QsgBezierRectangle2";
  const auto found = std::search(good.begin(), good.end(), type.begin(), type.end());
  ASSERT_NE(good.end(), found);
  // The fields between the type name and the first index take 25 bytes. The two assertions that
  // follow compare the places found with the patch's first indices, 0 and 1, so a changed layout
  // stops the test here.
  const std::size_t first_index_at =
      static_cast<std::size_t>(found - good.begin()) + type.size() + 4 + 4 + 1 + 4 + 4 + 8;
  ASSERT_EQ(0, GetInt(good, first_index_at));
  ASSERT_EQ(1, GetInt(good, first_index_at + 4));
  const TriMesh& stored = *mesh->GetInnerMesh();
  // Patch 0 at level 2 holds 25 vertices.
  const int without_patch_0 = stored.GetVertexQuantity() - 25;

  // One changed word, with the level the loaded mesh must report and whether patch 0 can still be
  // tessellated.
  struct Mutation {
    const char* name;
    std::size_t at;
    int32_t value;
    int level;
    bool patch_0_usable;
  };
  // Each entry must still load. Levels come back as stored, even -1. Index 16 is one past the last
  // control point, and a link that no object answers to leaves patch 0 null.
  const Mutation mutations[] = {
      {"level disagreeing with the inner mesh", quantity_at + 4, 1, 1, true},
      {"level above the bound", quantity_at + 4, BezierPatch::MAX_LEVEL + 1, BezierPatch::MAX_LEVEL + 1, true},
      {"negative level", quantity_at + 4, -1, -1, true},
      {"patch index past the controls", first_index_at + 4, 16, 2, false},
      {"negative patch index", first_index_at, -1, 2, false},
      {"unknown patch link", quantity_at + 8, 9999, 2, false},
  };
  for (const Mutation& m : mutations) {
    SCOPED_TRACE(m.name);
    std::vector<uint8_t> bytes = good;
    PutInt(bytes, m.at, m.value);
    RefPtr<BezierMesh> loaded = LoadMesh(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(m.level, loaded->GetTessellationLevel());
    ASSERT_EQ(6, loaded->GetPatchQuantity());
    // A null patch and one with indices outside the controls both count as unusable.
    EXPECT_EQ(m.patch_0_usable,
              loaded->GetPatch(0) != nullptr && loaded->GetPatch(0)->IndicesWithin(loaded->GetControlQuantity()));
    ASSERT_NE(nullptr, loaded->GetInnerMesh());
    EXPECT_EQ(stored.GetVertexQuantity(), loaded->GetInnerMesh()->GetVertexQuantity()) << "the stored surface stays";
    ExpectSameElements(stored.GetVertices(), loaded->GetInnerMesh()->GetVertices());
    ExpectSameElements(stored.GetIndices(), loaded->GetInnerMesh()->GetIndices());
    // With the unknown link there is no patch left to save a link for, so the 9999 is not expected
    // back.
    if (m.at != quantity_at + 8) {
      EXPECT_EQ(bytes, Save(loaded)) << "saved again as it was read";
    }

    // Picking keeps to the patches it can use and to the stored arrays.
    loaded->UpdateWorldState(0.0f);
    loaded->ComputeWorldBound();
    // An empty result passes too; what matters is that no hit names a patch that cannot be used.
    for (const auto& hit : Pick(*loaded, Vector3(0.7f, 1.2f, 5.0f), Vector3(0, 0, -1))) {
      const auto* record = static_cast<const BezierMeshPickRecord*>(hit.get());
      EXPECT_TRUE(m.patch_0_usable || record->patch != 0);
    }
    // A level above the bound is refused when it is set, not when it is loaded.
    EXPECT_FALSE(loaded->SetTessellationLevel(BezierPatch::MAX_LEVEL + 1));
    // A refused level leaves the loaded one in place, even where that one is itself out of range.
    EXPECT_EQ(m.level, loaded->GetTessellationLevel());
    // Setting the level tessellates again even when it is 2 already. That is when the stored
    // surface gives way: with patch 0 unusable, its 25 vertices disappear from the inner mesh.
    ASSERT_TRUE(loaded->SetTessellationLevel(2));
    EXPECT_EQ(m.patch_0_usable ? stored.GetVertexQuantity() : without_patch_0,
              loaded->GetInnerMesh()->GetVertexQuantity());
  }

  // A patch with fewer indices than its class reads is stored and loaded as it is, and adds nothing.
  std::vector<RefPtr<BezierPatch>> patches{new BezierRectangle2(Range(0, 4)), new BezierTriangle2({0, 1, 2, 4, 5, 8})};
  RefPtr<BezierMesh> short_patch(new BezierMesh(16, data.points, nullptr, nullptr, patches));
  ASSERT_TRUE(short_patch->SetTessellationLevel(1));
  RefPtr<BezierMesh> loaded = LoadMesh(Save(short_patch));
  ASSERT_TRUE(loaded);
  ASSERT_NE(nullptr, loaded->GetPatch(0));
  EXPECT_EQ(Range(0, 4), loaded->GetPatch(0)->GetIndices());
  EXPECT_EQ(short_patch->GetInnerMesh()->GetVertexQuantity(), loaded->GetInnerMesh()->GetVertexQuantity());
  ASSERT_TRUE(loaded->SetTessellationLevel(1));
  // The rectangle reads nine indices and has four, so the triangle's vertices are the whole inner
  // mesh.
  EXPECT_EQ(loaded->GetPatch(1)->GetVertexQuantity(1), loaded->GetInnerMesh()->GetVertexQuantity());
}

// These changes must fail the load as a whole, unlike those of the test before. Objects already
// made by a failed load have to be released, or the fixture's count will not match.
TEST_F(BezierMeshTest, RefusesMalformedRecords) {
  ControlData data;
  Stream cylinders;
  RefPtr<BezierMesh> mesh = EveryPatchKind(data, cylinders);
  const std::vector<uint8_t> good = Save(mesh);
  // The unchanged bytes load, so the failures below come from the changed word.
  ASSERT_TRUE(LoadMesh(good));
  const std::size_t quantity_at = PatchQuantityOffset(*mesh);

  struct Mutation {
    const char* name;
    std::size_t at;
    int32_t value;
  };
  // The link to an object of another kind is refused, whereas a link to no object at all is
  // accepted as a null patch.
  const Mutation mutations[] = {
      {"patch quantity past the data", quantity_at, 0x7fffffff},
      {"negative patch quantity", quantity_at, -6},
      {"patch link to a container", quantity_at + 8, 2},
  };
  for (const Mutation& m : mutations) {
    // Starts from the good bytes each time, so one change does not carry over into the next.
    std::vector<uint8_t> bytes = good;
    PutInt(bytes, m.at, m.value);
    EXPECT_FALSE(LoadMesh(bytes)) << m.name;
  }
}

}  // namespace
