/*
 * Checks the quads a billboard effect builds around the vertices of its mesh and the GL calls that
 * draw them. Each test attaches an effect to an owner and calls Draw directly, with no renderer or
 * update pass. Results are read from two sides: the effect's own centres and vertex buffer, and
 * the calls kept by the recording GL that the fixture installs.
 */
#include "engine/render/effects/effect_billboard.h"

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

// Builds a mesh of bare positions, with no triangles or indices, whose vertex quantity matches its
// container.
RefPtr<TriMesh> MeshOf(const std::vector<Vector3>& points) {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(static_cast<int>(points.size())));
  for (size_t i = 0; i < points.size(); ++i) (*vertices)[static_cast<int>(i)] = points[i];
  return RefPtr<TriMesh>(new TriMesh(static_cast<int>(points.size()), vertices, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr));
}

class EffectBillboardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  RecordingGl gl;
  // Declared after gl, so it is destroyed first, while the recorder it was given still exists.
  ScopedGlApi scoped{gl};
};

TEST_F(EffectBillboardTest, OneCentrePerDistinctBitwisePosition) {
  std::vector<Vector3> cube;
  for (int face = 0; face < 3; ++face) {
    // The bits of corner give x, y and z, so corner 5 (binary 101) is (1, 0, 1). Three rounds make
    // 24 vertices, but only 8 distinct positions.
    for (int corner = 0; corner < 8; ++corner) cube.emplace_back(corner & 1, (corner >> 1) & 1, (corner >> 2) & 1);
  }
  RefPtr<TriMesh> mesh = MeshOf(cube);
  RefPtr<EffectBillboard> effect(new EffectBillboard());
  mesh->AttachEffect(effect);
  effect->Draw();
  EXPECT_EQ(effect->GetCentres().GetCount(), 8);
  ASSERT_EQ(gl.Count("DrawArrays"), 1);
  // 8 centres with 4 corners each make 32 vertices.
  EXPECT_EQ(gl.Named("DrawArrays")[0].args, (std::vector<double>{GL_QUADS, 0, 32}));

  // 0.0f and -0.0f compare equal but differ in their sign bit, so vertices 0 and 1 each keep a
  // centre, while vertex 2 repeats vertex 0.
  RefPtr<TriMesh> zeros = MeshOf({Vector3(0.0f, 0, 0), Vector3(-0.0f, 0, 0), Vector3(0.0f, 0, 0)});
  RefPtr<EffectBillboard> second(new EffectBillboard());
  zeros->AttachEffect(second);
  second->Draw();
  EXPECT_EQ(second->GetCentres().GetIndices(), (std::vector<int>{0, 1}));
}

TEST_F(EffectBillboardTest, QuadsFaceTheViewerAndTurnWithTheAngle) {
  struct Case {
    float angle;
    float right_x, right_y;  // direction of texture s growing
  };
  for (const Case& c : {Case{0.0f, 1, 0}, Case{90.0f, 0, 1}}) {
    RefPtr<TriMesh> mesh = MeshOf({Vector3(10, 20, 30)});
    RefPtr<EffectBillboard> effect(new EffectBillboard());
    effect->size_x = 50;
    effect->size_y = 20;
    effect->angle = c.angle;
    mesh->AttachEffect(effect);
    effect->Draw();
    const std::vector<float>& b = effect->GetBuffer();
    // Four corners of 8 floats: texture s and t at 0, normal at 2, position at 5. Corner k starts
    // at 8k, so b[13] is the x of corner 1.
    ASSERT_EQ(b.size(), 32u);
    // Corner (s, t) = (1, 0) minus corner (0, 0): the full width along the turned right axis.
    EXPECT_FLOAT_EQ(b[0], 0.0f);
    EXPECT_FLOAT_EQ(b[8], 1.0f);
    // At 90 degrees the 50-unit width lies along y: the x difference is 0 and the y difference 50.
    EXPECT_NEAR(b[13] - b[5], 50 * c.right_x, 1e-4);
    EXPECT_NEAR(b[14] - b[6], 50 * c.right_y, 1e-4);
    // Corner (1, 1) minus corner (1, 0): the full height.
    EXPECT_NEAR(std::hypot(b[21] - b[13], b[22] - b[14]), 20, 1e-4);
    // Centre of the quad at the vertex, normal toward the eye.
    EXPECT_NEAR((b[5] + b[21]) / 2, 10, 1e-4);
    // Corners 0 and 2 are diagonal, so their midpoint is the centre at either angle.
    EXPECT_NEAR((b[6] + b[22]) / 2, 20, 1e-4);
    EXPECT_FLOAT_EQ(b[7], 30);
    EXPECT_FLOAT_EQ(b[4], 1.0f);
  }
}

TEST_F(EffectBillboardTest, ArraysAreRestoredAndOtherUnitsOffAroundTheDraw) {
  RefPtr<TriMesh> mesh = MeshOf({Vector3(0, 0, 0), Vector3(1, 0, 0)});
  RefPtr<EffectBillboard> effect(new EffectBillboard());
  mesh->AttachEffect(effect);
  effect->Draw();
  const std::string names = gl.Names();
  // The client state must be saved before InterleavedArrays changes it, and restored only after
  // DrawArrays has read the arrays.
  EXPECT_LT(names.find("PushClientAttrib"), names.find("InterleavedArrays"));
  EXPECT_LT(names.find("DrawArrays"), names.find("PopClientAttrib"));
  EXPECT_EQ(gl.Count("DisableClientState"), 4);  // units 1-3 and the colour array
  EXPECT_EQ(gl.Named("InterleavedArrays")[0].pointer, effect->GetBuffer().data());
}

TEST_F(EffectBillboardTest, NonMeshOwnerOrVanishedVerticesDrawNothing) {
  RefPtr<Node> node(new Node());
  RefPtr<EffectBillboard> effect(new EffectBillboard());
  node->AttachEffect(effect);
  // An owner that is not a mesh still gives true, though nothing is drawn.
  EXPECT_TRUE(effect->Draw());
  EXPECT_EQ(gl.Count("DrawArrays"), 0);

  // A vertex quantity above the container's elements builds centres only from what is there.
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(2));
  (*vertices)[1] = Vector3(1, 1, 1);
  // The mesh claims 9 vertices while the container holds 2, so trusting the quantity would read
  // past its end.
  RefPtr<TriMesh> mesh(new TriMesh(9, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 0, nullptr, nullptr));
  RefPtr<EffectBillboard> on_mesh(new EffectBillboard());
  mesh->AttachEffect(on_mesh);
  on_mesh->Draw();
  EXPECT_EQ(on_mesh->GetCentres().GetCount(), 2);
  // The last argument is the vertex count: 2 centres times 4 corners.
  EXPECT_EQ(gl.Named("DrawArrays").back().args[2], 8);
}

}  // namespace
