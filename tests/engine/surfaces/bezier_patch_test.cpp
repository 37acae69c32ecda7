/*
 * Tessellates quadratic and cubic Bezier rectangles, triangles and cylinders into triangle meshes
 * and checks the output against double-precision Bernstein sums. A PatchCase picks the patch;
 * MakePatch builds it over identity indices, and Controls supplies the same control values as
 * floats for the engine and doubles for the reference. Parameters turns a vertex number back into
 * patch coordinates, so it must mirror the order in which Tessellate writes vertices. The two
 * start arguments of Tessellate are read as write positions and moved forward on success, so they
 * have to be set again before each further call. The later tests cover refused calls, degenerate
 * tangents and stream records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/stream.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/startup/engine_startup.h"
#include "engine/surfaces/bezier/bezier_cylinder2.h"
#include "engine/surfaces/bezier/bezier_cylinder3.h"
#include "engine/surfaces/bezier/bezier_rectangle2.h"
#include "engine/surfaces/bezier/bezier_rectangle3.h"
#include "engine/surfaces/bezier/bezier_triangle2.h"
#include "engine/surfaces/bezier/bezier_triangle3.h"
#include "tests/engine/foundation/engine_test_classes.h"
#include "tests/engine/surfaces/bezier_reference.h"

namespace {

namespace ref = bezier_reference;

enum Family { TRIANGLE, RECTANGLE, CYLINDER };

// Starts the engine once for the suite, then compares the number of live objects before and after
// each test. TearDown runs after the locals of the test body are gone, so a test must hold its
// engine objects in RefPtr locals or release them itself, or the count will not match.
class BezierPatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  void SetUp() override { m_live = Object::GetLiveObjectCount(); }
  void TearDown() override { EXPECT_EQ(m_live, Object::GetLiveObjectCount()) << "objects leaked or freed twice"; }

  int m_live = 0;
};

// Slot k of the patch refers to control value k, so the control array is read in its own order.
std::vector<int32_t> Identity(int count) {
  std::vector<int32_t> indices(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) indices[static_cast<std::size_t>(k)] = k;
  return indices;
}

// A cylinder patch read from a hand-made record (only a stream sets the cylinder level).
RefPtr<BezierPatch> LoadCylinder(int degree, const std::vector<int32_t>& indices, int32_t cylinder_level,
                                 bool* loaded = nullptr) {
  StreamBytes bytes;
  bytes.Frame(degree == 2 ? "QsgBezierCylinder2" : "QsgBezierCylinder3", 1, "", 5, 0, true);
  // The fields follow the order degree, index count, indices, cylinder level. The count comes from
  // the vector, so it agrees with the number of indices written here.
  bytes.Int(degree).Int(static_cast<int32_t>(indices.size()));
  for (int32_t index : indices) bytes.Int(index);
  bytes.Int(cylinder_level);
  Stream stream;
  const bool ok = stream.LoadFromMemory(0, bytes.Size(), bytes.Data());
  // Reported before the early return, so a caller can tell a refused record from one that loaded.
  if (loaded != nullptr) *loaded = ok;
  if (!ok) return nullptr;
  // The returned RefPtr is built before the local stream is destroyed, so the patch stays
  // referenced throughout. The cast is unchecked and relies on the type name written into the
  // frame above.
  return static_cast<BezierPatch*>(stream.GetTopLevel(0));
}

struct PatchCase {
  const char* name;
  Family family;
  int degree;
  // Read for cylinders alone; the other families carry 0 here.
  int cylinder_level;
};

// Control values needed by a patch: degree 3 takes 16 for a rectangle, 10 for a triangle and 8 for
// a cylinder, which has two curves of four.
int ControlCount(const PatchCase& c) {
  const int n = c.degree;
  return c.family == RECTANGLE ? (n + 1) * (n + 1) : c.family == TRIANGLE ? (n + 1) * (n + 2) / 2 : 2 * (n + 1);
}

// Rectangles and triangles are constructed directly, while cylinders go through a stream record.
// That route can fail and give null, so a caller should test the result before using it.
RefPtr<BezierPatch> MakePatch(const PatchCase& c) {
  const std::vector<int32_t> indices = Identity(ControlCount(c));
  switch (c.family) {
    case RECTANGLE:
      if (c.degree == 2) return new BezierRectangle2(indices);
      return new BezierRectangle3(indices);
    case TRIANGLE:
      if (c.degree == 2) return new BezierTriangle2(indices);
      return new BezierTriangle3(indices);
    case CYLINDER:
      return LoadCylinder(c.degree, indices, c.cylinder_level);
  }
  return nullptr;
}

// Patch parameters of local vertex k at level L.
void Parameters(const PatchCase& c, int level, int k, double& a, double& b) {
  // Each level halves the segments, giving 2^level of them along an edge.
  const int n = 1 << level;
  if (c.family == RECTANGLE) {
    // Vertices lie in rows of n + 1 with a running fastest. At level 1, vertex 5 is column 2 of
    // row 1, which gives a = 1 and b = 0.5.
    a = double(k % (n + 1)) / n;
    b = double(k / (n + 1)) / n;
  } else if (c.family == CYLINDER) {
    a = double(k % (n + 1)) / n;
    // Across the two curves the segment count comes from the cylinder level alone, so the rows do
    // not get denser as the tessellation level rises.
    b = double(k / (n + 1)) / (1 << c.cylinder_level);
  } else {
    // Each triangle row is one vertex shorter than the row before. At level 1 the rows start at 0,
    // 3 and 5, so vertex 4 ends with first = 3 and row = 1, giving a = 0.5 and b = 0.5. The search
    // ends only for k below the vertex count.
    int row = 0;
    int first = 0;
    while (k >= first + n + 1 - row) first += n + 1 - row++;
    a = double(k - first) / n;
    b = double(row) / n;
  }
}

ref::Sample Evaluate(const PatchCase& c, const std::vector<ref::Point>& q, double a, double b) {
  if (c.family == RECTANGLE) return ref::Rectangle(q, c.degree, a, b);
  if (c.family == TRIANGLE) return ref::Triangle(q, c.degree, a, b);
  return ref::Cylinder(q, c.degree, a, b);
}

// Float control values and the same values in double.
struct Controls {
  std::vector<ref::Point> exact;
  std::vector<Vector3> points;
  std::vector<ColorRGB> colors;
  std::vector<Vector2> texture;
  std::vector<ref::Point> exact_colors;
  std::vector<ref::Point> exact_texture;

  // The same count and seed give the same values, so a failure can be repeated.
  Controls(int count, uint32_t seed) {
    for (const ref::Point& p : ref::ControlValues(count, seed)) {
      points.emplace_back(float(p[0]), float(p[1]), float(p[2]));
      // Read back from the stored float, not from p, so that rounding the input is not counted as
      // a tessellation error.
      exact.push_back({points.back().x, points.back().y, points.back().z});
    }
    // Another seed gives the colours a sequence of their own; an engine that mixed up positions
    // and colours would then fail the comparison.
    for (const ref::Point& p : ref::ControlValues(count, seed + 7)) {
      colors.emplace_back(float(p[0]), float(p[1]), float(p[2]));
      exact_colors.push_back({colors.back().r, colors.back().g, colors.back().b});
      texture.emplace_back(float(p[2]), float(p[0]));
      // The reference works on three components, so the third is padded with zero and ignored when
      // comparing.
      exact_texture.push_back({texture.back().x, texture.back().y, 0.0});
    }
  }
};

// Several tests expect index entries that were not written to read as zero, so they depend on the
// state this leaves the new mesh in.
RefPtr<TriMesh> Target(int vertices, int triangles) {
  RefPtr<TriMesh> mesh(new TriMesh());
  mesh->Reallocate(vertices, triangles);
  return mesh;
}

const PatchCase kCases[] = {
    {"rectangle 2", RECTANGLE, 2, 0}, {"rectangle 3", RECTANGLE, 3, 0},    {"triangle 2", TRIANGLE, 2, 0},
    {"triangle 3", TRIANGLE, 3, 0},   {"cylinder 2", CYLINDER, 2, 0},      {"cylinder 2, C 2", CYLINDER, 2, 2},
    {"cylinder 3", CYLINDER, 3, 1},   {"cylinder 3, C 3", CYLINDER, 3, 3},
};

TEST_F(BezierPatchTest, TessellationMatchesTheBernsteinSumsAtEveryLevel) {
  for (const PatchCase& c : kCases) {
    const RefPtr<BezierPatch> patch = MakePatch(c);
    ASSERT_TRUE(patch) << c.name;
    // Sized to exactly what the patch needs, so no spare control values are available to it.
    const Controls controls(ControlCount(c), 1234u + static_cast<uint32_t>(c.degree));
    for (int level = 0; level <= 4; ++level) {
      SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level));
      const int count = patch->GetVertexQuantity(level);
      RefPtr<TriMesh> target = Target(count, patch->GetTriangleQuantity(level));
      // Passed by reference: Tessellate moves both past what it wrote, which the two checks after
      // the call confirm.
      int vertex_start = 0;
      int triangle_start = 0;
      ASSERT_TRUE(patch->Tessellate(level, ControlCount(c), controls.points.data(), controls.colors.data(),
                                    controls.texture.data(), *target, vertex_start, triangle_start));
      EXPECT_EQ(count, vertex_start);
      EXPECT_EQ(patch->GetTriangleQuantity(level), triangle_start);
      for (int k = 0; k < count; ++k) {
        double a, b;
        Parameters(c, level, k, a, b);
        const ref::Sample s = Evaluate(c, controls.exact, a, b);
        const Vector3& p = (*target->GetVertices())[k];
        // The engine stores floats, so the comparison needs a tolerance. The assertion stops at
        // the first bad vertex instead of reporting thousands.
        for (int i = 0; i < 3; ++i) ASSERT_NEAR(s.value[i], p[i], 1e-4) << "vertex " << k;
        double length;
        const ref::Point normal = ref::Normal(s, length);
        // When the tangents are nearly parallel or very short, rounding dominates the direction of
        // their cross product, so normals are compared only where it is longer than 0.01.
        if (length > 1e-2) {
          const Vector3& tn = (*target->GetNormals())[k];
          for (int i = 0; i < 3; ++i) ASSERT_NEAR(normal[i], tn[i], 1e-3) << "normal " << k;
        }
        const ref::Sample colour = Evaluate(c, controls.exact_colors, a, b);
        const ColorRGB& tc = (*target->GetColors())[k];
        ASSERT_NEAR(colour.value[0], tc.r, 1e-4);
        ASSERT_NEAR(colour.value[1], tc.g, 1e-4);
        ASSERT_NEAR(colour.value[2], tc.b, 1e-4);
        const ref::Sample uv = Evaluate(c, controls.exact_texture, a, b);
        const Vector2& tt = (*target->GetTextureCoordinates(0))[k];
        ASSERT_NEAR(uv.value[0], tt.x, 1e-4);
        ASSERT_NEAR(uv.value[1], tt.y, 1e-4);
      }
    }
  }
}

// With n = 2^level, a rectangle has (n + 1)^2 vertices and 2 n^2 triangles, and a triangle (n +
// 1)(n + 2) / 2 and n^2. A cylinder with m = 2^(cylinder level) has (n + 1)(m + 1) and 2 n m:
// level 3 with cylinder level 2 gives 9 * 5 = 45 and 2 * 8 * 4 = 64. The degree plays no part.
TEST_F(BezierPatchTest, CountsFollowTheLevels) {
  struct Count {
    PatchCase patch;
    int level;
    int vertices;
    int triangles;
  };
  const Count counts[] = {
      {{"rectangle", RECTANGLE, 2, 0}, 0, 4, 2},    {{"rectangle", RECTANGLE, 3, 0}, 1, 9, 8},
      {{"rectangle", RECTANGLE, 2, 0}, 3, 81, 128}, {{"triangle", TRIANGLE, 2, 0}, 0, 3, 1},
      {{"triangle", TRIANGLE, 3, 0}, 2, 15, 16},    {{"triangle", TRIANGLE, 2, 0}, 4, 153, 256},
      {{"cylinder", CYLINDER, 2, 0}, 0, 4, 2},      {{"cylinder", CYLINDER, 3, 0}, 1, 6, 4},
      {{"cylinder", CYLINDER, 2, 1}, 1, 9, 8},      {{"cylinder", CYLINDER, 3, 1}, 2, 15, 16},
      {{"cylinder", CYLINDER, 2, 2}, 3, 45, 64},
  };
  for (const Count& c : counts) {
    const RefPtr<BezierPatch> patch = MakePatch(c.patch);
    SCOPED_TRACE(std::string(c.patch.name) + " level " + std::to_string(c.level));
    EXPECT_EQ(c.vertices, patch->GetVertexQuantity(c.level));
    EXPECT_EQ(c.triangles, patch->GetTriangleQuantity(c.level));
  }
}

TEST_F(BezierPatchTest, TrianglesRunCounterClockwiseFromTheStarts) {
  struct Layout {
    PatchCase patch;
    // Expected indices already include the vertex start of 5. For the rectangle the rows are 5 6
    // 7, 8 9 10 and 11 12 13, so the first cell splits into 5 6 8 and 6 9 8.
    std::vector<int32_t> indices;
  };
  const Layout layouts[] = {
      {{"rectangle", RECTANGLE, 2, 0},
       {5, 6, 8, 6, 9, 8, 6, 7, 9, 7, 10, 9, 8, 9, 11, 9, 12, 11, 9, 10, 12, 10, 13, 12}},
      {{"cylinder", CYLINDER, 2, 1}, {5, 6, 8, 6, 9, 8, 6, 7, 9, 7, 10, 9, 8, 9, 11, 9, 12, 11, 9, 10, 12, 10, 13, 12}},
      {{"triangle", TRIANGLE, 3, 0}, {5, 6, 8, 6, 9, 8, 6, 7, 9, 8, 9, 10}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.patch.name);
    const RefPtr<BezierPatch> patch = MakePatch(layout.patch);
    // More control values than any of the three patches needs, which Tessellate has to accept.
    const Controls controls(16, 99u);
    RefPtr<TriMesh> target = Target(20, 20);
    int vertex_start = 5;
    int triangle_start = 3;
    ASSERT_TRUE(
        patch->Tessellate(1, 16, controls.points.data(), nullptr, nullptr, *target, vertex_start, triangle_start));
    EXPECT_EQ(5 + patch->GetVertexQuantity(1), vertex_start);
    EXPECT_EQ(3 + patch->GetTriangleQuantity(1), triangle_start);
    const std::vector<int32_t>& written = target->GetIndices()->GetVector();
    // Triangle start 3 means index entry 9, at three entries per triangle.
    EXPECT_EQ(layout.indices, std::vector<int32_t>(written.begin() + 9, written.begin() + 9 + layout.indices.size()));
    EXPECT_EQ(0, written[8]) << "entries before the triangle start stay";
  }
  // Seen from the normal's side every triangle turns counter-clockwise, at every depth.
  for (const PatchCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const RefPtr<BezierPatch> patch = MakePatch(c);
    std::vector<Vector3> points;
    for (int k = 0; k < ControlCount(c); ++k) {
      int i = k % (c.degree + 1);
      int j = k / (c.degree + 1);
      if (c.family == TRIANGLE) {
        // Peels rows off k to find its place in the triangle. For degree 2 and k = 4, the first
        // row takes 3 away, leaving i = 1 and j = 1.
        for (i = k, j = 0; i > c.degree - j; ++j) i -= c.degree + 1 - j;
      }
      // The points sit on a unit grid with heights from 0 to 0.2, so the surface is bumpy but
      // cannot fold over, and its normals keep a positive z.
      points.emplace_back(float(i), float(j), 0.1f * float((7 * i + 3 * j) % 3));
    }
    RefPtr<TriMesh> target = Target(patch->GetVertexQuantity(3), patch->GetTriangleQuantity(3));
    int vs = 0, ts = 0;
    ASSERT_TRUE(patch->Tessellate(3, ControlCount(c), points.data(), nullptr, nullptr, *target, vs, ts));
    for (int t = 0; t < ts; ++t) {
      Vector3 a, b, d;
      target->GetTriangle(t, a, b, d);
      int i0 = 0, i1 = 0, i2 = 0;
      target->GetTriangleIndices(t, i0, i1, i2);
      const Vector3 face = (b - a).Cross(d - a);
      // The cross product of the two edges points to the side from which the corners turn
      // counter-clockwise, so a positive dot product with the first corner's normal means the
      // winding agrees.
      ASSERT_GT(face.Dot((*target->GetNormals())[i0]), 0.0f) << "triangle " << t;
    }
  }
}

TEST_F(BezierPatchTest, FlatGridsGiveEvenSpacingAndOneNormal) {
  for (int degree : {2, 3}) {
    const int side = degree + 1;
    std::vector<Vector3> points;
    for (int j = 0; j < side; ++j) {
      for (int i = 0; i < side; ++i) points.emplace_back(float(i), float(j), 0.0f);
    }
    // One arm is written as a RefPtr to give the conditional a common type for two different
    // classes.
    const RefPtr<BezierPatch> patch =
        degree == 2 ? RefPtr<BezierPatch>(new BezierRectangle2(Identity(9))) : new BezierRectangle3(Identity(16));
    RefPtr<TriMesh> target = Target(81, 128);
    int vs = 0, ts = 0;
    ASSERT_TRUE(patch->Tessellate(3, side * side, points.data(), nullptr, nullptr, *target, vs, ts));
    for (int k = 0; k < 81; ++k) {
      // Eight segments span degree units, so the step is 0.25 or 0.375. Both are exact in binary,
      // which is why the results can be compared without a tolerance.
      const float n = float(degree) / 8.0f;
      EXPECT_EQ(Vector3(n * float(k % 9), n * float(k / 9), 0.0f), (*target->GetVertices())[k]) << k;
      EXPECT_EQ(Vector3(0.0f, 0.0f, 1.0f), (*target->GetNormals())[k]) << k;
    }
  }
}

TEST_F(BezierPatchTest, ParallelTangentsGiveZeroNormals) {
  // A triangle whose first corner has no extent along s, and a cylinder whose curves coincide.
  std::vector<Vector3> tri = {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}, {0, 2, 0}};
  RefPtr<BezierPatch> triangle(new BezierTriangle2(Identity(6)));
  RefPtr<TriMesh> target = Target(15, 16);
  int vs = 0, ts = 0;
  ASSERT_TRUE(triangle->Tessellate(2, 6, tri.data(), nullptr, nullptr, *target, vs, ts));
  // At this corner the tangent along s is twice the difference of the first two control points,
  // which are equal, so the cross product vanishes.
  EXPECT_EQ(Vector3(0, 0, 0), (*target->GetNormals())[0]);
  // Vertex 4 ends the first row, at s = 1. The tangents there are (4, 0, 0) and (2, 2, 1), so a
  // unit normal exists; one degenerate corner must not spoil the others.
  EXPECT_GT((*target->GetNormals())[4].Length(), 0.99f);

  std::vector<Vector3> curves = {{0, 0, 0}, {1, 2, 0}, {2, 0, 1}, {3, 1, 1}};
  curves.insert(curves.end(), curves.begin(), curves.end());
  RefPtr<BezierPatch> cylinder = LoadCylinder(3, Identity(8), 2);
  target = Target(cylinder->GetVertexQuantity(2), cylinder->GetTriangleQuantity(2));
  // The first call moved both starts, and this target is filled from the beginning.
  vs = ts = 0;
  ASSERT_TRUE(cylinder->Tessellate(2, 8, curves.data(), nullptr, nullptr, *target, vs, ts));
  // The tangent across the curves is top minus bottom, which is zero everywhere. Exact equality
  // also rules out NaN from dividing by a zero length.
  for (const Vector3& n : target->GetNormals()->GetVector()) EXPECT_EQ(Vector3(0, 0, 0), n);
}

TEST_F(BezierPatchTest, AttributesWithoutControlValuesOrRoomStayUntouched) {
  const Controls controls(9, 5u);
  RefPtr<BezierPatch> patch(new BezierRectangle2(Identity(9)));
  RefPtr<TriMesh> target = Target(9, 8);
  // The control values lie in [-2, 2) and a patch stays within their range, so a 7 can only be an
  // entry that was never written.
  for (ColorRGB& c : target->GetColors()->GetVector()) c = ColorRGB(7, 7, 7);
  for (Vector2& t : target->GetTextureCoordinates(0)->GetVector()) t = Vector2(7, 7);
  int vs = 0, ts = 0;
  ASSERT_TRUE(patch->Tessellate(1, 9, controls.points.data(), nullptr, nullptr, *target, vs, ts));
  for (const ColorRGB& c : target->GetColors()->GetVector()) EXPECT_EQ(ColorRGB(7, 7, 7), c);
  for (const Vector2& t : target->GetTextureCoordinates(0)->GetVector()) EXPECT_EQ(Vector2(7, 7), t);

  // A target whose colour array is too short for the patch is left alone as well.
  target->GetColors()->Resize(4);
  vs = ts = 0;
  // The patch has 9 vertices and the colour array 4 entries. The call still succeeds, since a
  // missing attribute is skipped and does not cause a refusal.
  ASSERT_TRUE(patch->Tessellate(1, 9, controls.points.data(), controls.colors.data(), nullptr, *target, vs, ts));
  for (const ColorRGB& c : target->GetColors()->GetVector()) EXPECT_EQ(ColorRGB(7, 7, 7), c);
}

TEST_F(BezierPatchTest, RefusesWhatItCannotWriteSafely) {
  const Controls controls(16, 3u);
  struct Refusal {
    const char* name;
    std::vector<int32_t> indices;
    int level;
    int control_quantity;
    int vertices;
    int triangles;
    int vertex_start;
  };
  // Each row breaks one condition and keeps the rest valid. Nine vertices and eight triangles are
  // exactly the room a level 1 rectangle needs, so a start of 1 is already too far. Index 16 is
  // the first one outside 16 controls.
  const Refusal refusals[] = {
      {"index past the controls", {0, 1, 2, 3, 4, 5, 6, 7, 16}, 1, 16, 9, 8, 0},
      {"negative index", {0, 1, 2, 3, -1, 5, 6, 7, 8}, 1, 16, 9, 8, 0},
      {"too few indices", {0, 1, 2, 3, 4, 5, 6, 7}, 1, 16, 9, 8, 0},
      {"level above the bound", Identity(9), BezierPatch::MAX_LEVEL + 1, 16, 9, 8, 0},
      {"negative level", Identity(9), -1, 16, 9, 8, 0},
      {"too few vertices", Identity(9), 1, 16, 8, 8, 0},
      {"too few triangles", Identity(9), 1, 16, 9, 7, 0},
      {"start past the room", Identity(9), 1, 16, 9, 8, 1},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    RefPtr<BezierPatch> patch(new BezierRectangle2(r.indices));
    RefPtr<TriMesh> target = Target(r.vertices, r.triangles);
    int vs = r.vertex_start, ts = 0;
    EXPECT_FALSE(
        patch->Tessellate(r.level, r.control_quantity, controls.points.data(), nullptr, nullptr, *target, vs, ts));
    // A refusal must come before any write: the starts keep their values and the index array is
    // still all zero.
    EXPECT_EQ(r.vertex_start, vs);
    EXPECT_EQ(0, ts);
    for (int32_t i : target->GetIndices()->GetVector()) EXPECT_EQ(0, i);
  }
}

TEST_F(BezierPatchTest, StreamRecordsKeepTheirFieldsAndRefuseShortOnes) {
  // A cubic cylinder reads eight indices; the ninth, 42, shows that surplus entries survive
  // loading.
  RefPtr<BezierPatch> cylinder = LoadCylinder(3, {7, 6, 5, 4, 3, 2, 1, 0, 42}, 12);
  ASSERT_TRUE(cylinder);
  EXPECT_EQ(3, cylinder->GetDegree());
  EXPECT_EQ((std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1, 0, 42}), cylinder->GetIndices());
  EXPECT_EQ(12, static_cast<BezierCylinder*>(cylinder.Get())->GetCylinderLevel());

  // A cylinder level outside 0..12 loads as it is; the patch counts nothing and tessellates nothing.
  const Controls six(6, 5u);
  // A negative shift count is undefined and 2^31 does not fit an int, so such levels have to be
  // turned away before a segment count is computed from them.
  for (const int32_t level : {-1, 13, 31, std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(level);
    bool loaded = false;
    RefPtr<BezierPatch> patch = LoadCylinder(2, Identity(6), level, &loaded);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(patch);
    EXPECT_EQ(level, static_cast<BezierCylinder*>(patch.Get())->GetCylinderLevel());
    EXPECT_EQ(0, patch->GetVertexQuantity(1));
    EXPECT_EQ(0, patch->GetTriangleQuantity(1));
    // Ample room, so the refusal below cannot be put down to a small target.
    RefPtr<TriMesh> target = Target(64, 64);
    int vs = 0, ts = 0;
    EXPECT_FALSE(patch->Tessellate(1, 6, six.points.data(), nullptr, nullptr, *target, vs, ts));
    EXPECT_EQ(0, vs);
    EXPECT_EQ(0, ts);
  }

  // Fewer indices than the class reads: the record loads as it is, and the patch tessellates nothing.
  struct Record {
    const char* type;
    // The index count claimed in the record; the next field is how many indices really follow.
    int32_t quantity;
    int written;
    bool loads;
  };
  // The first five fall short of what their class needs but are consistent, so they load. The last
  // three are refused: a huge count with no data behind it, a negative count, and a type name
  // without a degree.
  const Record records[] = {{"QsgBezierRectangle3", 15, 15, true}, {"QsgBezierRectangle2", 8, 8, true},
                            {"QsgBezierTriangle3", 9, 9, true},    {"QsgBezierTriangle2", 0, 0, true},
                            {"QsgBezierCylinder3", 7, 7, true},    {"QsgBezierTriangle2", 0x7fffffff, 0, false},
                            {"QsgBezierRectangle2", -4, 0, false}, {"QsgBezierTriangle", 6, 6, false}};
  const Controls controls(16, 99u);
  for (const Record& r : records) {
    SCOPED_TRACE(std::string(r.type) + " " + std::to_string(r.quantity));
    StreamBytes bytes;
    bytes.Frame(r.type, 1, "", 5, 0, true).Int(3).Int(r.quantity);
    for (int k = 0; k < r.written; ++k) bytes.Int(k);
    // Only cylinder records end with a level.
    if (std::string(r.type).find("Cylinder") != std::string::npos) bytes.Int(0);
    Stream stream;
    ASSERT_EQ(r.loads, stream.LoadFromMemory(0, bytes.Size(), bytes.Data()));
    if (!r.loads) continue;
    RefPtr<BezierPatch> patch = static_cast<BezierPatch*>(stream.GetTopLevel(0));
    EXPECT_EQ(Identity(r.written), patch->GetIndices());
    // Every index present is below 16, so the answer is false because there are too few of them.
    EXPECT_FALSE(patch->IndicesWithin(16));
    // Sized from the patch's own counts, which leaves the short index list as the reason for the
    // refusal.
    RefPtr<TriMesh> target = Target(patch->GetVertexQuantity(1), patch->GetTriangleQuantity(1));
    int vs = 0, ts = 0;
    EXPECT_FALSE(patch->Tessellate(1, 16, controls.points.data(), nullptr, nullptr, *target, vs, ts));
    EXPECT_EQ(0, vs);
  }
}

}  // namespace
