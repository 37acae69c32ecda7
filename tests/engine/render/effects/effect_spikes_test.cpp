/*
 * Checks the spikes drawn at the vertices of a mesh, reading back both the effect's interleaved
 * buffer and the recorded GL calls. Each test attaches the effect to an owner and calls Draw
 * before it looks at the spike list or the buffer. A spike takes 12 vertices, three quads of four,
 * at eight floats per vertex, and At picks a normal or a position out of that layout.
 */
#include "engine/render/effects/effect_spikes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/foundation/node.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/render_registry.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/support/recording_gl.h"

namespace {

// The two lists may differ in length: the vertex count comes from points alone, so a shorter
// normal_list makes a mesh whose later vertices have no normal. The triangle count is 0, as spikes
// need only vertices.
RefPtr<TriMesh> MeshOf(const std::vector<Vector3>& points, const std::vector<Vector3>& normal_list) {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(static_cast<int>(points.size())));
  RefPtr<SmartVector3fDataContainer> normals(new SmartVector3fDataContainer(static_cast<int>(normal_list.size())));
  for (size_t i = 0; i < points.size(); ++i) (*vertices)[static_cast<int>(i)] = points[i];
  for (size_t i = 0; i < normal_list.size(); ++i) (*normals)[static_cast<int>(i)] = normal_list[i];
  return RefPtr<TriMesh>(new TriMesh(static_cast<int>(points.size()), vertices, normals, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr));
}

// A vertex starts at float 8 * vertex, with the texture coordinates first. Offset 2 gives the
// normal and offset 5 the position, so At(b, 1, 5) reads floats 13 to 15.
Vector3 At(const std::vector<float>& b, int vertex, int offset) {
  return Vector3(b[8 * vertex + offset], b[8 * vertex + offset + 1], b[8 * vertex + offset + 2]);
}

void ExpectNear(const Vector3& got, const Vector3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5);
  EXPECT_NEAR(got.y, want.y, 1e-5);
  EXPECT_NEAR(got.z, want.z, 1e-5);
}

class EffectSpikesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  RecordingGl gl;
  // Has to be declared after gl, which it binds to; members are destroyed in reverse order, so it
  // also goes first.
  ScopedGlApi scoped{gl};
};

TEST_F(EffectSpikesTest, CubeCornersGiveSmoothedDiagonalSpikes) {
  std::vector<Vector3> points, normals;
  const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
  for (int face = 0; face < 3; ++face) {
    for (int corner = 0; corner < 8; ++corner) {
      // The three bits of corner pick the signs of x, y and z: corner 6 is (-1, 1, 1).
      const Vector3 p(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f, corner & 4 ? 1.0f : -1.0f);
      points.push_back(p);
      normals.push_back(axes[face] * p[face]);  // the face the vertex belongs to
    }
  }
  RefPtr<TriMesh> mesh = MeshOf(points, normals);
  RefPtr<EffectSpikes> effect(new EffectSpikes());
  effect->smooth_normals = 1;
  mesh->AttachEffect(effect);
  effect->Draw();
  // The 24 vertices lie at 8 distinct positions, and smoothing merges the three at each corner
  // into one spike.
  ASSERT_EQ(effect->GetSpikes().size(), 8u);
  EXPECT_EQ(gl.Named("DrawArrays")[0].args[2], 96);
  const float d = 1.0f / std::sqrt(3.0f);
  ExpectNear(At(effect->GetBuffer(), 12 * 7, 2), Vector3(d, d, d));  // quad A of the corner (1, 1, 1)
}

TEST_F(EffectSpikesTest, AxesFlipsAndAngle) {
  struct Case {
    Vector3 normal;
    float angle;
    Vector3 u;
  };
  for (const Case& c : {Case{Vector3(0, 0, 1), 0, Vector3(1, 0, 0)}, Case{Vector3(0, 0, -1), 0, Vector3(1, 0, 0)},
                        Case{Vector3(1, 0, 0), 0, Vector3(0, -1, 0)}, Case{Vector3(0, 0, 1), 90, Vector3(0, 1, 0)}}) {
    RefPtr<TriMesh> mesh = MeshOf({Vector3(5, 5, 5)}, {c.normal});
    RefPtr<EffectSpikes> effect(new EffectSpikes());
    effect->angle = c.angle;
    effect->a.size_x = 2;
    effect->a.size_y = 4;
    effect->b.flip_x = 1;
    mesh->AttachEffect(effect);
    effect->Draw();
    const std::vector<float>& b = effect->GetBuffer();
    ASSERT_EQ(b.size(), 96u);
    // Quad A: normal n, spans size x along u; quad B carries u as its normal.
    ExpectNear(At(b, 0, 2), c.normal);
    // Vertices 0 and 1 are size_x = 2 apart, so half their difference is the unit vector u.
    ExpectNear((At(b, 1, 5) - At(b, 0, 5)) * 0.5f, c.u);
    ExpectNear(At(b, 4, 2), c.u);
    EXPECT_EQ((At(b, 2, 5) - At(b, 1, 5)).Length(), 4.0f);
    // Only quad B's texture runs backwards in s.
    EXPECT_EQ(b[8 * 0], 0.0f);
    EXPECT_EQ(b[8 * 4], 1.0f);
    EXPECT_EQ(b[8 * 8], 0.0f);
  }
}

TEST_F(EffectSpikesTest, VerticesWithoutNormalsAndNonMeshOwnersGiveNoSpikes) {
  // One normal for three vertices: just vertex 0 can grow a spike.
  RefPtr<TriMesh> mesh = MeshOf({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)}, {Vector3(0, 0, 1)});
  RefPtr<EffectSpikes> effect(new EffectSpikes());
  mesh->AttachEffect(effect);
  effect->Draw();
  EXPECT_EQ(effect->GetSpikes().size(), 1u);
  EXPECT_EQ(gl.Named("DrawArrays")[0].args[2], 12);
  // The client array state has to be handed back as the last step of the draw.
  EXPECT_EQ(gl.calls.back().name, "PopClientAttrib");

  RefPtr<Node> node(new Node());
  RefPtr<EffectSpikes> on_node(new EffectSpikes());
  node->AttachEffect(on_node);
  // A plain node has no vertices, which counts as a successful draw of nothing.
  EXPECT_TRUE(on_node->Draw());
  EXPECT_TRUE(on_node->GetSpikes().empty());
}

}  // namespace
