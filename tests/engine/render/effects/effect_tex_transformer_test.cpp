/*
 * Checks an effect that draws its mesh under a changed texture matrix, by comparing the names and
 * order of the recorded GL calls. What the fake context reports, its extension string and unit
 * count, decides whether the effect switches texture units, so the tests set these before the
 * first Draw or Initialize. In each test the matrix push must be matched by a pop, even when there
 * is nothing to draw.
 */
#include "engine/render/effects/effect_tex_transformer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/render_registry.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/support/recording_gl.h"

namespace {

// The indices repeat 0, 1, 2, so any number of triangles shares three vertices. With 0 triangles
// the mesh has vertices but an empty index list.
RefPtr<TriMesh> Mesh(int triangles) {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(3));
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3 * triangles));
  for (int i = 0; i < 3 * triangles; ++i) (*indices)[i] = i % 3;
  return RefPtr<TriMesh>(new TriMesh(3, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, triangles, indices, nullptr));
}

class EffectTexTransformerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  RecordingGl gl;
  ScopedGlApi scoped{gl};
};

TEST_F(EffectTexTransformerTest, OrdersIssueTheTransformCallsInTurn) {
  struct Case {
    int order;
    std::string calls;
  };
  // The rotation is three calls in a row, one per axis, and moves as a block when the order
  // changes.
  const std::string t = "Translatef", r = "Rotatef Rotatef Rotatef", s = "Scalef";
  // Order 6 matches none of the six permutations: the matrix stays at identity, but the mesh is
  // still drawn.
  const std::vector<Case> cases = {{0, t + " " + r + " " + s},
                                   {1, r + " " + t + " " + s},
                                   {2, t + " " + s + " " + r},
                                   {3, r + " " + s + " " + t},
                                   {4, s + " " + t + " " + r},
                                   {5, s + " " + r + " " + t},
                                   {6, ""}};
  gl.extensions = "";
  for (const Case& c : cases) {
    RefPtr<TriMesh> mesh = Mesh(1);
    RefPtr<EffectTexTransformer> effect(new EffectTexTransformer());
    effect->transform_order = c.order;
    mesh->AttachEffect(effect);
    gl.calls.clear();
    effect->Draw();
    std::string names = gl.Names();
    const std::string head = "MatrixMode PushMatrix LoadIdentity ";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // It is an ASSERT because the substr below throws if the string is shorter than head.
    ASSERT_EQ(names.rfind(head, 0), 0u) << names;
    names = names.substr(head.size());
    // The texture matrix is popped in its own mode, and the modelview is current after.
    const std::string tail = "IsEnabled DrawElements MatrixMode PopMatrix MatrixMode";
    // An order without transform calls has no separating space either, so the tail is compared
    // alone.
    EXPECT_EQ(names, c.calls.empty() ? tail : c.calls + " " + tail) << c.order;
  }
}

TEST_F(EffectTexTransformerTest, OneUnitTransformedAndSingleUnitTextured) {
  gl.extensions = "GL_ARB_multitexture";
  gl.integers[GL_MAX_TEXTURE_UNITS] = 4;
  gl.enabled[GL_TEXTURE_2D] = true;
  RefPtr<TriMesh> mesh = Mesh(2);
  RefPtr<EffectTexTransformer> effect(new EffectTexTransformer());
  // Units are counted from 1 here: 2 is the second unit, and single_textured_unit = 1 leaves the
  // first one textured while the other three are disabled.
  effect->transformed_unit = 2;
  effect->single_textured_unit = 1;
  mesh->AttachEffect(effect);
  effect->Draw();  // initialises itself without the export pass
  EXPECT_EQ(effect->GetTextureUnits(), 4);
  EXPECT_EQ(gl.Count("PushMatrix"), 1);
  EXPECT_EQ(gl.Count("PopMatrix"), 1);
  EXPECT_EQ(gl.Count("Disable"), 3);  // units 2 to 4
  EXPECT_EQ(gl.Count("Enable"), 4);
  ASSERT_EQ(gl.Count("DrawElements"), 1);
  // Two triangles of three indices each.
  EXPECT_EQ(gl.Named("DrawElements")[0].args[1], 6);
  // The push happens on the second unit.
  const std::string names = gl.Names();
  const std::string before = names.substr(0, names.find("PushMatrix"));
  int switches = 0;
  // Counts the unit switches before the push. Each search starts one character past the last hit,
  // or it would find the same one again.
  for (size_t at = before.find("ActiveTexture"); at != std::string::npos; at = before.find("ActiveTexture", at + 1)) {
    ++switches;
  }
  EXPECT_EQ(switches, 2);
}

TEST_F(EffectTexTransformerTest, EmptyMeshStillBalancesTheMatricesWithoutMultitexture) {
  gl.extensions = nullptr;  // no context: one unit, no unit switches
  RefPtr<TriMesh> mesh = Mesh(0);
  RefPtr<EffectTexTransformer> effect(new EffectTexTransformer());
  mesh->AttachEffect(effect);
  effect->Initialize();
  effect->Draw();
  EXPECT_EQ(effect->GetTextureUnits(), 1);
  EXPECT_EQ(gl.Count("ActiveTexture"), 0);
  EXPECT_EQ(gl.Count("DrawElements"), 0);
  EXPECT_EQ(gl.Count("PushMatrix"), gl.Count("PopMatrix"));
  // Equal counts would also hold at zero, so the single push is checked as well.
  EXPECT_EQ(gl.Count("PushMatrix"), 1);
}

}  // namespace
