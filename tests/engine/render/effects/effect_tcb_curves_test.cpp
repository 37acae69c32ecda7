/*
 * Checks random or mesh-linked curves drawn as fading line strips, and a variant that draws a
 * single blend of two neighbouring curves. Draw builds the curves and then samples them, and the
 * build count tells the two stages apart. Tests therefore set fields, call Draw and only then read
 * curves, samples or GL calls. The curves hold key points, while the samples hold the points
 * between the start and end parameters.
 */
#include "engine/render/effects/effect_tcb_curves.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/material_state.h"
#include "engine/foundation/node.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/render_registry.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/support/recording_gl.h"

namespace {

// Supplies positions alone, with no normals and no triangles, which is enough for the curve mode
// that uses a mesh.
RefPtr<TriMesh> MeshOf(const std::vector<Vector3>& points) {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(static_cast<int>(points.size())));
  for (size_t i = 0; i < points.size(); ++i) (*vertices)[static_cast<int>(i)] = points[i];
  return RefPtr<TriMesh>(new TriMesh(static_cast<int>(points.size()), vertices, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr));
}

class EffectTCBCurvesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  RecordingGl gl;
  ScopedGlApi scoped{gl};
};

TEST_F(EffectTCBCurvesTest, DefaultFieldDrawsTenFadingStripsInTheBox) {
  RefPtr<Node> owner(new Node());
  RefPtr<MaterialState> material(new MaterialState());
  material->diffuse = ColorRGB(1, 0, 0);
  owner->SetRenderState(material);
  RefPtr<EffectTCBCurveField> field(new EffectTCBCurveField());
  owner->AttachEffect(field);
  ASSERT_TRUE(field->Draw());
  ASSERT_EQ(field->GetCurves().size(), 10u);
  EXPECT_EQ(gl.Count("Begin"), 10);
  // Ten curves of 50 samples each.
  EXPECT_EQ(gl.Count("Vertex3f"), 500);
  const std::vector<GlCall> colours = gl.Named("Color4f");
  EXPECT_EQ(colours[0].args, (std::vector<double>{1, 0, 0, 1}));
  // Alpha starts at 1, so the last of 50 points has 1 - 49/50 = 0.02 and not 0.
  EXPECT_NEAR(colours[49].args[3], 1.0 / 50, 1e-5);  // fades by 1/50 per point
  for (const Vector3& p : field->GetCurves()[0]->GetPoints()) {
    for (int a = 0; a < 3; ++a) EXPECT_LE(std::abs(p[a]), 50.0f);
  }
  EXPECT_EQ(gl.Named("PushAttrib")[0].args[0], 0x2004);
}

TEST_F(EffectTCBCurvesTest, SameSeedSameCurvesAndEndMovesOnlyResample) {
  RefPtr<Node> owner(new Node());
  RefPtr<EffectTCBCurveField> field(new EffectTCBCurveField());
  owner->AttachEffect(field);
  field->Draw();
  // A copy, since later draws rebuild the curves and the old points must survive for the
  // comparison.
  const std::vector<Vector3> keys = field->GetCurves()[3]->GetPoints();
  field->end_parameter = 0.5f;
  field->Draw();
  // Moving the end parameter takes new samples from the same curves, so the count stays at 1.
  EXPECT_EQ(field->GetBuildCount(), 1);
  EXPECT_EQ(field->GetSamples()[3].back(), field->GetCurves()[3]->Position(0.5f));
  field->seed = 9;
  field->Draw();
  field->seed = 0;
  field->Draw();
  // The first draw, the change to seed 9 and the change back to 0 each build once. The last build
  // must reproduce the first one's key points.
  EXPECT_EQ(field->GetBuildCount(), 3);
  EXPECT_EQ(field->GetCurves()[3]->GetPoints(), keys);
  // Start equal to end collapses each curve to one point.
  field->start_parameter = 0.5f;
  field->Draw();
  EXPECT_EQ(field->GetSamples()[0].front(), field->GetSamples()[0].back());
}

TEST_F(EffectTCBCurvesTest, CentreModesLinkTheMeshPositions) {
  const std::vector<Vector3> corners = {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 10, 0), Vector3(0, 10, 0)};
  RefPtr<TriMesh> mesh = MeshOf(corners);
  RefPtr<EffectTCBCurveField> field(new EffectTCBCurveField());
  field->curve_mode = 3;
  field->curve_count = 4;
  mesh->AttachEffect(field);
  field->Draw();
  ASSERT_EQ(field->GetCurves().size(), 4u);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(field->GetCurves()[c]->GetPoints().front(), corners[c]);
    // The modulo closes the loop: curve 3 starts at (0, 10, 0) and ends at corner (3 + 1) % 4 = 0,
    // the origin.
    EXPECT_EQ(field->GetCurves()[c]->GetPoints().back(), corners[(c + 1) % 4]);
  }
  // Without centres, and for counts, segments or samples that cannot make curves, nothing is drawn.
  struct Case {
    int mode, count, segments, samples;
  };
  // In order: a centre mode on a node without mesh positions, no curves, too few segments, a
  // single sample, a negative sample count, a curve count too large to build, and a mode that
  // doesn't exist.
  for (const Case& c : {Case{2, 3, 8, 50}, Case{0, 0, 8, 50}, Case{0, 3, 2, 50}, Case{0, 3, 8, 1}, Case{0, 3, 8, -4},
                        Case{0, 1 << 30, 8, 50}, Case{7, 3, 8, 50}}) {
    RefPtr<Node> node(new Node());
    RefPtr<EffectTCBCurveField> empty(new EffectTCBCurveField());
    empty->curve_mode = c.mode;
    empty->curve_count = c.count;
    empty->segments = c.segments;
    empty->samples = c.samples;
    node->AttachEffect(empty);
    // The log still holds the strips of the mesh field and would spoil the count of Begin calls.
    gl.calls.clear();
    EXPECT_TRUE(empty->Draw());
    EXPECT_TRUE(empty->GetCurves().empty());
    EXPECT_EQ(gl.Count("Begin"), 0);
  }
}

TEST_F(EffectTCBCurvesTest, MorphBlendsNeighbouringCurves) {
  struct Case {
    float position;
    int first, second;
    float blend;
  };
  // Positions wrap around the ring of 10 curves. 9.5 lies between the last curve and the first;
  // 10.5 wraps to 0.5, and -0.5 wraps to 9.5, so the blend stays positive for negative input too.
  for (const Case& c :
       {Case{2.25f, 2, 3, 0.25f}, Case{9.5f, 9, 0, 0.5f}, Case{10.5f, 0, 1, 0.5f}, Case{-0.5f, 9, 0, 0.5f}}) {
    // Starts from values no case expects, so an output that is left unwritten fails.
    int first = -1, second = -1;
    float blend = -1;
    EffectTCBCurveMorph::MorphPair(c.position, 10, first, second, blend);
    EXPECT_EQ(first, c.first) << c.position;
    EXPECT_EQ(second, c.second) << c.position;
    EXPECT_FLOAT_EQ(blend, c.blend) << c.position;
  }
  RefPtr<Node> owner(new Node());
  RefPtr<EffectTCBCurveMorph> morph(new EffectTCBCurveMorph());
  morph->morph_position = 2.25f;
  owner->AttachEffect(morph);
  morph->Draw();
  // The ten curves are sampled, but just their blend is drawn, as one strip.
  ASSERT_EQ(gl.Count("Begin"), 1);
  const std::vector<GlCall> v = gl.Named("Vertex3f");
  ASSERT_EQ(v.size(), 50u);
  // Position 2.25 weighs curve 2 by 0.75 and curve 3 by 0.25, sample by sample.
  const Vector3 want = morph->GetSamples()[2][7] * 0.75f + morph->GetSamples()[3][7] * 0.25f;
  EXPECT_NEAR(v[7].args[0], want.x, 1e-4);
  EXPECT_NEAR(v[7].args[2], want.z, 1e-4);
}

}  // namespace
