/*
 * Tests scene nodes that draw other subtrees in extra passes: planar shadows, planar reflections,
 * gloss maps and bump maps, with projected textures joining in the loading test. Such a node
 * refers to an object that usually also hangs elsewhere in the graph, so the tests follow that
 * shared reference through construction, drawing, saving and loading, including the force_cull
 * flag that hides the object from its ordinary parent. The matrix and light-vector helpers are
 * checked against points and colours worked out by hand. The last test compares live object counts
 * to show that streams with reference loops are refused without leaking.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/float_veld_controller.h"
#include "engine/animation/ik_controller.h"
#include "engine/animation/morph_veld_controller.h"
#include "engine/foundation/ambient_light.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/node.h"
#include "engine/foundation/renderer.h"
#include "engine/foundation/smart_color_rgb_data_container.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector2f_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/multi_pass.h"
#include "engine/startup/engine_startup.h"
#include "engine/surfaces/planar/bump_map.h"
#include "engine/surfaces/planar/gloss_map.h"
#include "engine/surfaces/planar/planar_reflection.h"
#include "engine/surfaces/planar/planar_shadow.h"
#include "engine/surfaces/planar/projected_texture.h"
#include "tests/engine/surfaces/surface_test_support.h"

namespace {

// A quad in the plane z = height with its first triangle (0,0,h), (1,0,h), (0,1,h).
RefPtr<TriMesh> Floor(float height = 0.0f) {
  // Only positions and indices are filled in. Both triangles, (0, 1, 2) and (1, 3, 2), are
  // counter-clockwise seen from +z, so a plane taken from this mesh has the normal (0, 0, 1) that
  // later tests expect.
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(4));
  const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) (*vertices)[i] = Vector3(corners[i][0], corners[i][1], height);
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(6));
  const int order[6] = {0, 1, 2, 1, 3, 2};
  for (int i = 0; i < 6; ++i) (*indices)[i] = order[i];
  return new TriMesh(4, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2,
                     indices, nullptr);
}

class PlanarNodesTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests share one started engine and
  // whatever global state it keeps, such as the stencil counters.
  static void SetUpTestSuite() { StartEngine(); }
};

TEST_F(PlanarNodesTest, StreamsCarryTheQsgNamesAndRoundTrip) {
  EXPECT_TRUE(StreamFactoryMap::Find("QsgPlanarShadow") != nullptr);
  EXPECT_TRUE(StreamFactoryMap::Find("QsgPlanarReflection") != nullptr);

  RefPtr<Node> root = new Node(4, 1);
  RefPtr<Node> caster = new Node();
  RefPtr<TriMesh> floor = Floor();
  RefPtr<DirectionalLight> light = new DirectionalLight();
  // Caster and floor are children of the root and are also referenced by both effect nodes. After
  // loading, these must again be single shared objects and not copies.
  root->AttachChild(caster);
  root->AttachChild(floor);
  RefPtr<PlanarShadow> shadow = new PlanarShadow(caster, floor, light);
  RefPtr<PlanarReflection> mirror = new PlanarReflection(caster, floor, 0.25f);
  root->AttachChild(shadow);
  root->AttachChild(mirror);
  // Kept for comparison because a newly constructed shadow takes the next counter value; the
  // loaded node has to carry the saved number instead.
  const int32_t shadow_stencil = shadow->stencil_value;

  RefPtr<Object> loaded = LoadObject(SaveObject(root));
  ASSERT_TRUE(loaded);
  Node* loaded_root = loaded->CastTo<Node>();
  ASSERT_NE(nullptr, loaded_root);
  // Children keep the order in which they were attached: caster 0, floor 1, shadow 2, mirror 3.
  RefPtr<Spatial> s2 = loaded_root->GetChild(2);
  RefPtr<Spatial> s3 = loaded_root->GetChild(3);
  PlanarShadow* shadow2 = s2 ? s2->CastTo<PlanarShadow>() : nullptr;
  PlanarReflection* mirror2 = s3 ? s3->CastTo<PlanarReflection>() : nullptr;
  ASSERT_NE(nullptr, shadow2);
  ASSERT_NE(nullptr, mirror2);
  // Pointers are compared, not contents: the loaded shadow must refer to the very child that the
  // loaded root holds.
  EXPECT_EQ(loaded_root->GetChild(0).Get(), shadow2->GetCaster());
  EXPECT_EQ(loaded_root->GetChild(1).Get(), shadow2->GetPlane());
  ASSERT_NE(nullptr, shadow2->GetLight());
  EXPECT_EQ(Light::LT_DIRECTIONAL, shadow2->GetLight()->GetLightType());
  EXPECT_EQ(shadow_stencil, shadow2->stencil_value);
  EXPECT_FLOAT_EQ(1.0f, shadow2->normal.z);
  EXPECT_FLOAT_EQ(0.25f, mirror2->reflectance);
  EXPECT_EQ(shadow2->GetPlane(), mirror2->GetPlane());
  // Linking hides the referenced subtrees from their ordinary parents.
  EXPECT_TRUE(shadow2->GetCaster()->force_cull);
  EXPECT_TRUE(shadow2->GetPlane()->force_cull);
}

TEST_F(PlanarNodesTest, ConstructorTakesPlaneCountersAndCullFlags) {
  RefPtr<TriMesh> floor = Floor(2.0f);
  RefPtr<Node> caster = new Node();
  RefPtr<DirectionalLight> light = new DirectionalLight();
  RefPtr<PlanarShadow> first = new PlanarShadow(caster, floor, light);
  RefPtr<PlanarShadow> second = new PlanarShadow(caster, floor, light);
  RefPtr<PlanarReflection> mirror = new PlanarReflection(caster, floor, 0.5f);
  // Only the difference is tested, since other tests in the same process construct shadows as well
  // and the first value depends on what ran before.
  EXPECT_EQ(first->stencil_value + 1, second->stencil_value);
  EXPECT_GE(first->stencil_value, 1);
  EXPECT_GE(mirror->stencil_value, 1);
  EXPECT_FLOAT_EQ(1.0f, first->normal.z);
  // The plane is read from the mesh's vertices: with the floor at height 2, the point on it has z
  // = 2.
  EXPECT_FLOAT_EQ(2.0f, first->point_on_plane.z);

  // The flags the subtrees had come back when the node goes.
  RefPtr<Node> other = new Node();
  // Set explicitly so that the check after the block proves a restored flag.
  other->force_cull = false;
  {
    // Plane and light may be null; the caster alone is still hidden. The closing brace drops the
    // only reference, and the node's destruction gives the flag back.
    RefPtr<PlanarShadow> holder = new PlanarShadow(other, nullptr, nullptr);
    EXPECT_TRUE(other->force_cull);
  }
  EXPECT_FALSE(other->force_cull);
}

// Records which multi-pass entry a node asks for.
class PassRecorder : public Renderer {
 public:
  // Counts calls since construction, so each case below takes a new recorder.
  int shadows = 0;
  int plain_draws = 0;
  void DrawPlanarShadow(PlanarShadow*) override { ++shadows; }
  void DrawTriMesh(TriMesh*) override { ++plain_draws; }
  // The remaining overrides do nothing, so a node can be drawn without a window or graphics
  // context.
  void ClearColorBufferRect(int, int, int, int) override {}
  void ClearColorBuffer() override {}
  void ClearDepthBufferRect(int, int, int, int) override {}
  void ClearDepthBuffer() override {}
  void ClearStencilBufferRect(int, int, int, int) override {}
  void ClearStencilBuffer() override {}
  void ClearBuffersRect(int, int, int, int) override {}
  void ClearBuffers() override {}
  void SetAlphaState(AlphaState*) override {}
  void SetBlendingState(BlendingState*) override {}
  void SetCullState(CullState*) override {}
  void SetDitherState(DitherState*) override {}
  void SetFogState(FogState*) override {}
  void SetLightState(LightState*) override {}
  void SetMaterialState(MaterialState*) override {}
  void SetPolygonOffsetState(PolygonOffsetState*) override {}
  void SetShadeState(ShadeState*) override {}
  void SetTextureState(TextureState*) override {}
  void SetVertexColorState(VertexColorState*) override {}
  void SetWireframeState(WireframeState*) override {}
  void SetZBufferState(ZBufferState*) override {}
  void SetCgFXState(CgFXState*) override {}

 protected:
  // Being protected, it rules out recorders on the stack and direct deletion; they end when the
  // last RefPtr lets go.
  ~PassRecorder() override = default;
};

TEST_F(PlanarNodesTest, ShadowPassOnlyWithCasterPlaneAndNonAmbientLight) {
  RefPtr<TriMesh> floor = Floor();
  RefPtr<Node> caster = new Node();
  RefPtr<DirectionalLight> sun = new DirectionalLight();
  RefPtr<AmbientLight> ambient = new AmbientLight();
  struct Case {
    const char* what;
    bool with_plane;
    // A plain pointer without a count; the RefPtrs above the table keep both lights alive for the
    // whole loop.
    Light* light;
    int passes;
  };
  const Case cases[] = {
      {"directional", true, sun, 1},
      {"ambient", true, ambient, 0},
      {"no light", true, nullptr, 0},
      {"no plane", false, sun, 0},
  };
  for (const Case& c : cases) {
    RefPtr<PassRecorder> renderer = new PassRecorder();
    RefPtr<PlanarShadow> node = new PlanarShadow(caster, c.with_plane ? floor.Get() : nullptr, c.light);
    // The node itself decides whether to ask for the pass. With any one of caster, plane or
    // suitable light lacking, the renderer must not be called for a shadow at all.
    node->Draw(*renderer);
    EXPECT_EQ(c.passes, renderer->shadows) << c.what;
    // Whatever was drawn, the referenced subtrees end hidden again.
    EXPECT_TRUE(caster->force_cull) << c.what;
  }
}

TEST_F(PlanarNodesTest, ReflectionMatrixMirrorsThroughTheUnitPlane) {
  // A plane z = 1 given by a non-unit normal on a moved mesh.
  RefPtr<TriMesh> floor = Floor();
  floor->world_matrix_with_offset = Matrix4::IDENTITY;
  // Row 2, column 3 holds the z translation, so the mesh's local origin lies at z = 1 in the
  // world.
  floor->world_matrix_with_offset(2, 3) = 1.0f;
  PlaneEquation plane;
  // Takes a normal and a point in the mesh's local space. The normal (0, 0, 5) is scaled to unit
  // length, and the point lands on (0, 0, 1), so d = -(1 * 1) = -1 and the plane reads z - 1 = 0.
  ASSERT_TRUE(ComputeWorldPlane(*floor, Vector3(0, 0, 5), Vector3(0, 0, 0), plane));
  EXPECT_DOUBLE_EQ(1.0, plane.c);
  EXPECT_DOUBLE_EQ(-1.0, plane.d);
  float m[16];
  BuildReflectionMatrix(plane, m);
  const float p[4] = {0.3f, -0.2f, 3.0f, 1.0f};
  float r[4] = {};
  for (int row = 0; row < 4; ++row) {
    // The matrix is stored column by column, as OpenGL expects: the element at row, col sits at 4
    // * col + row. Swapping the two would apply the transpose and put the translation in the wrong
    // place.
    for (int col = 0; col < 4; ++col) r[row] += m[4 * col + row] * p[col];
  }
  EXPECT_FLOAT_EQ(0.3f, r[0]);
  EXPECT_FLOAT_EQ(-0.2f, r[1]);
  // The point at z = 3 is 2 above the plane z = 1, so its image is 2 below: 1 - 2 = -1. The x and
  // y values, which run along the plane, stay as they were.
  EXPECT_FLOAT_EQ(-1.0f, r[2]);
  EXPECT_FLOAT_EQ(1.0f, r[3]);

  // A zero normal cannot be scaled to unit length, so no plane exists and the function reports
  // false.
  EXPECT_FALSE(ComputeWorldPlane(*floor, Vector3(0, 0, 0), Vector3(0, 0, 0), plane));
}

TEST_F(PlanarNodesTest, ShadowMatrixFlattensOntoThePlane) {
  const PlaneEquation floor{0.0, 0.0, 1.0, 0.0};
  // The fourth component tells the kinds of light apart: 0 for a direction towards an infinitely
  // distant light, 1 for a position in space.
  const double sun[4] = {0.0, 0.0, 1.0, 0.0};  // straight above
  const double lamp[4] = {0.0, 0.0, 4.0, 1.0};
  float m[16];
  const float p[4] = {1.0f, 2.0f, 2.0f, 1.0f};
  // The list holds pointers to the two arrays, so the comparison with sun further down is one of
  // addresses.
  for (const double* light : {sun, lamp}) {
    BuildShadowMatrix(floor, light, m);
    float r[4] = {};
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) r[row] += m[4 * col + row] * p[col];
    }
    // The result is homogeneous and needs dividing by its fourth component, which must not be
    // zero.
    ASSERT_NE(0.0f, r[3]);
    EXPECT_NEAR(0.0f, r[2] / r[3], 1e-6);
    // Straight down under the sun; pushed out twice as far from the lamp at height 4.
    const float scale = light == sun ? 1.0f : 2.0f;
    // The lamp's ray starts at height 4 and passes the point at height 2 halfway down, so it meets
    // the floor at 4 / (4 - 2) = 2 times the sideways distance: (1, 2) lands on (2, 4). The sun
    // leaves it at (1, 2).
    EXPECT_NEAR(1.0f * scale, r[0] / r[3], 1e-5);
    EXPECT_NEAR(2.0f * scale, r[1] / r[3], 1e-5);
  }
}

// A mesh with normals (0, 0, 1), colours, uv set 0 and the given triangles.
RefPtr<TriMesh> LitMesh(const std::vector<Vector3>& positions, const std::vector<Vector2>& uvs,
                        const std::vector<int>& triangles, int primitive = TriMesh::PT_TRIANGLES) {
  // The vertex count comes from the positions alone, so uvs must have at least as many entries.
  const int n = static_cast<int>(positions.size());
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(n));
  RefPtr<SmartVector3fDataContainer> normals(new SmartVector3fDataContainer(n));
  // The colours are not filled here; the array has to exist because the light vectors are written
  // into it.
  RefPtr<SmartColorRGBDataContainer> colors(new SmartColorRGBDataContainer(n));
  RefPtr<SmartVector2fDataContainer> uv(new SmartVector2fDataContainer(n));
  for (int i = 0; i < n; ++i) {
    (*vertices)[i] = positions[i];
    (*normals)[i] = Vector3(0, 0, 1);
    (*uv)[i] = uvs[i];
  }
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(static_cast<int>(triangles.size())));
  for (std::size_t i = 0; i < triangles.size(); ++i) (*indices)[static_cast<int>(i)] = triangles[i];
  const int count = static_cast<int>(triangles.size());
  // A list uses three entries for each triangle, a strip one new entry after the first two: six
  // list entries and four strip entries both make 2 triangles.
  RefPtr<TriMesh> mesh(new TriMesh(n, vertices, normals, colors, uv, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, primitive == TriMesh::PT_TRIANGLES ? count / 3 : count - 2, indices,
                                   nullptr));
  mesh->SetPrimitiveType(primitive);
  return mesh;
}

TEST_F(PlanarNodesTest, LightVectorsInTheTangentFrame) {
  RefPtr<DirectionalLight> light = new DirectionalLight();
  // The direction is the one in which light travels, so the vector towards the light is its
  // negative, here (0, 0, 1).
  light->direction = Vector3(0, 0, -1);
  const std::vector<Vector3> square = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0)};
  const std::vector<Vector2> square_uv = {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)};
  // Four equal coordinates give the triangles no extent in uv space, so no tangent can be derived
  // from them.
  const std::vector<Vector2> flat_uv(4, Vector2(0.5f, 0.5f));
  const int strip = TriMesh::PT_TRIANGLE_STRIP;
  struct Case {
    const char* what;
    Vector3 direction;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    ColorRGB expected;
    int primitive = TriMesh::PT_TRIANGLES;
  };
  // A component c in -1 to 1 is stored as (c + 1) / 2, so (0, 0, 1) becomes (0.5, 0.5, 1). Light
  // along +v would be (0, 1, 0), but the flipped sign stores green as 0. The case of equal uvs
  // expects a plain (0, 0, 1) without this encoding.
  const Case cases[] = {
      {"facing the light", Vector3(0, 0, -1), square_uv, {0, 1, 2, 0, 2, 3}, ColorRGB(0.5f, 0.5f, 1.0f)},
      // Along +u the tangent takes the light; v is flipped by the encoding.
      {"light along +u", Vector3(-1, 0, 0), square_uv, {0, 1, 2, 0, 2, 3}, ColorRGB(1.0f, 0.5f, 0.5f)},
      {"light along +v", Vector3(0, -1, 0), square_uv, {0, 1, 2, 0, 2, 3}, ColorRGB(0.5f, 0.0f, 0.5f)},
      {"equal uvs", Vector3(0, 0, -1), flat_uv, {0, 1, 2, 0, 2, 3}, ColorRGB(0.0f, 0.0f, 1.0f)},
      // A strip's second triangle is entries 1 to 3; it alone reaches the fourth vertex.
      {"strip facing the light", Vector3(0, 0, -1), square_uv, {0, 1, 3, 2}, ColorRGB(0.5f, 0.5f, 1.0f), strip},
      {"strip, light along +u", Vector3(-1, 0, 0), square_uv, {0, 1, 3, 2}, ColorRGB(1.0f, 0.5f, 0.5f), strip},
  };
  for (const Case& c : cases) {
    light->direction = c.direction;
    // Each case builds a new mesh, so no colour from an earlier case can make a later one pass.
    RefPtr<TriMesh> mesh = LitMesh(square, c.uvs, c.triangles, c.primitive);
    RefPtr<BumpMap> node = new BumpMap(mesh, nullptr, light, false);
    // Writes the encoded vectors into the mesh's own colour array, which is read back below;
    // nothing is drawn.
    node->ComputeLightVectors(mesh);
    for (int v = 0; v < 4; ++v) {
      const ColorRGB& got = (*mesh->GetColors())[v];
      EXPECT_NEAR(c.expected.r, got.r, 1e-5) << c.what << " vertex " << v;
      EXPECT_NEAR(c.expected.g, got.g, 1e-5) << c.what << " vertex " << v;
      EXPECT_NEAR(c.expected.b, got.b, 1e-5) << c.what << " vertex " << v;
    }
  }
}

TEST_F(PlanarNodesTest, LightVectorsSkipIndicesOutsideTheArrays) {
  RefPtr<DirectionalLight> light = new DirectionalLight();
  light->direction = Vector3(0, 0, -1);
  const std::vector<Vector3> square = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0)};
  const std::vector<Vector2> square_uv = {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)};
  // Three triangles on four vertices: (0, 1, 2) is usable, (0, 2, 900) runs past the end and (-4,
  // 1, 2) starts before the beginning. One bad corner rules out its whole triangle.
  RefPtr<TriMesh> mesh = LitMesh(square, square_uv, {0, 1, 2, 0, 2, 900, -4, 1, 2});
  RefPtr<BumpMap> node = new BumpMap(mesh, nullptr, light, false);
  node->ComputeLightVectors(mesh);
  // Vertex 0 also belongs to a skipped triangle, yet keeps the full blue of a surface facing the
  // light from the usable one.
  EXPECT_NEAR(1.0f, (*mesh->GetColors())[0].b, 1e-5);
  EXPECT_EQ(0.0f, (*mesh->GetColors())[3].b);  // only reached through the bad triangle
}

TEST_F(PlanarNodesTest, GlossAndBumpMapsRoundTrip) {
  RefPtr<Node> root = new Node(3, 1);
  RefPtr<TriMesh> object = Floor();
  RefPtr<DirectionalLight> light = new DirectionalLight();
  root->AttachChild(object);
  // The map uses texture unit 2, a value other than zero, so that a lost unit number would show
  // after loading. Both effect nodes refer to the same object.
  root->AttachChild(new GlossMap(object, new Texture(), 2));
  root->AttachChild(new BumpMap(object, new Texture(), light, true));
  RefPtr<Object> loaded = LoadObject(SaveObject(root));
  ASSERT_TRUE(loaded);
  Node* loaded_root = loaded->CastTo<Node>();
  ASSERT_NE(nullptr, loaded_root);
  RefPtr<Spatial> first = loaded_root->GetChild(1);
  RefPtr<Spatial> second = loaded_root->GetChild(2);
  GlossMap* gloss = first ? first->CastTo<GlossMap>() : nullptr;
  BumpMap* bump = second ? second->CastTo<BumpMap>() : nullptr;
  ASSERT_NE(nullptr, gloss);
  ASSERT_NE(nullptr, bump);
  EXPECT_EQ(2, gloss->texture_unit);
  ASSERT_NE(nullptr, gloss->GetTextureState());
  // The texture has to come back in the slot that matches the node's texture unit.
  EXPECT_NE(nullptr, gloss->GetTextureState()->GetTexture(2));
  EXPECT_EQ(loaded_root->GetChild(0).Get(), gloss->GetObject());
  EXPECT_TRUE(bump->modulated);
  ASSERT_NE(nullptr, bump->GetPassTextureState());
  // The modulated state carries the diffuse and ambient stages.
  EXPECT_NE(nullptr, bump->GetPassTextureState()->GetTexture(1));
  // DOT3 combining multiplies the normal from the texture with the light vector encoded in the
  // vertex colours, which is what makes the bumps visible.
  EXPECT_EQ(Texture::CF_DOT3_RGB, bump->GetNormalMap()->combine_function_rgb);
  EXPECT_TRUE(loaded_root->GetChild(0)->force_cull);
}

}  // namespace

// An effect node holds a count on the object it draws. A stream in which that
// object is the effect node's own ancestor is refused, and nothing it made
// stays alive; an object elsewhere in the graph is kept. The same for the
// objects controllers hold by a count.
TEST_F(PlanarNodesTest, StreamsWhoseEffectNodeHoldsItsAncestorAreRefused) {
  using MakeEffect = Node* (*)(Spatial * held);
  // Arguments other than the held object are null or plain values, so that reference is the only
  // one that can close a loop. The lambdas capture nothing and therefore convert to plain function
  // pointers.
  const struct {
    const char* name;
    MakeEffect make;
  } kinds[] = {
      {"gloss map", [](Spatial* held) -> Node* { return new GlossMap(held, nullptr, 0); }},
      {"bump map", [](Spatial* held) -> Node* { return new BumpMap(held, nullptr, nullptr, false); }},
      {"planar shadow", [](Spatial* held) -> Node* { return new PlanarShadow(held, nullptr, nullptr); }},
      {"planar reflection", [](Spatial* held) -> Node* { return new PlanarReflection(held, nullptr, 0.5f); }},
      {"projected texture", [](Spatial* held) -> Node* { return new ProjectedTexture(held, nullptr, nullptr); }},
  };
  // The first two are ancestors of the effect node and close a loop; the sibling is a leaf next to
  // it and does not.
  enum class Held { kRoot, kParent, kSibling };
  for (const auto& kind : kinds) {
    for (const Held held : {Held::kRoot, Held::kParent, Held::kSibling}) {
      SCOPED_TRACE(std::string(kind.name) + " holding " +
                   (held == Held::kRoot     ? "the root"
                    : held == Held::kParent ? "its parent"
                                            : "a sibling"));
      // Baseline for both later counts: first after the original graph is gone, then after the
      // loading attempt.
      const int live = Object::GetLiveObjectCount();
      std::vector<uint8_t> data;
      {
        RefPtr<Node> root(new Node());
        RefPtr<Node> parent(new Node());
        RefPtr<TriMesh> sibling = Floor();
        root->AttachChild(parent);
        parent->AttachChild(sibling);
        // The casts give the branches a common type, as Node and TriMesh pointers do not convert
        // to each other.
        Spatial* target = held == Held::kRoot     ? static_cast<Spatial*>(root.Get())
                          : held == Held::kParent ? static_cast<Spatial*>(parent.Get())
                                                  : static_cast<Spatial*>(sibling.Get());
        RefPtr<Node> effect(kind.make(target));
        parent->AttachChild(effect);
        Stream out;
        out.AddTopLevel(root);
        // Saving accepts a looped graph; the refusal is the loader's task.
        ASSERT_TRUE(out.SaveToBuffer(data));
        // Parent and effect would otherwise keep each other alive through their counts, and the
        // baseline check after this block would fail.
        parent->DetachChild(effect);  // no loop left in memory
      }
      ASSERT_EQ(live, Object::GetLiveObjectCount());
      {
        // The stream lives in its own block so that whatever it still holds is released before the
        // objects are counted again.
        Stream in;
        const bool loaded = in.LoadFromMemory(0, static_cast<int>(data.size()), data.data());
        EXPECT_EQ(held == Held::kSibling, loaded);
      }
      EXPECT_EQ(live, Object::GetLiveObjectCount());
    }
  }

  // A controller holds its IK joints and goals and its morph targets by a
  // count too: such an object whose controller chain leads back to the
  // controller holding it is refused the same way.
  using MakeHolder = Controller* (*)(Object * held);
  // Each row pairs a factory with a holder that casts back to exactly the type the factory made,
  // so the two functions of a row must be changed together.
  const struct {
    const char* name;
    Object* (*make_held)();
    MakeHolder make;
  } holders[] = {
      {"IK controller holding its joint", []() -> Object* { return new IKJoint(); },
       [](Object* held) -> Controller* { return new IKController({static_cast<IKJoint*>(held)}, {}, 1, 0); }},
      {"IK controller holding its goal", []() -> Object* { return new IKGoal(); },
       [](Object* held) -> Controller* { return new IKController({}, {static_cast<IKGoal*>(held)}, 1, 0); }},
      {"morph controller holding its target", []() -> Object* { return new SmartVector3fDataContainer(1); },
       [](Object* held) -> Controller* {
         // Unlike the IK controllers, this one gets its held object after construction, through
         // its list of targets.
         auto* morph = new MorphVeldController();
         morph->GetTargets().emplace_back(static_cast<SmartVector3fDataContainer*>(held));
         return morph;
       }},
  };
  // The first two put the controller on the chain of the object it holds, which closes a loop. In
  // the third it hangs on the root, and the held object's chain has only an unrelated controller.
  enum class Chain { kFirst, kLater, kElsewhere };
  for (const auto& holder : holders) {
    for (const Chain chain : {Chain::kFirst, Chain::kLater, Chain::kElsewhere}) {
      SCOPED_TRACE(std::string(holder.name) + (chain == Chain::kFirst   ? ", first on the held object's chain"
                                               : chain == Chain::kLater ? ", later on the held object's chain"
                                                                        : ", on another chain"));
      const int live = Object::GetLiveObjectCount();
      std::vector<uint8_t> data;
      {
        RefPtr<Node> root(new Node());
        RefPtr<Object> held(holder.make_held());
        RefPtr<Controller> controller(holder.make(held));
        // Attached before the controller under test, so that the chain has two entries and the
        // check cannot get by with looking at a single one.
        if (chain == Chain::kLater) held->AttachController(new FloatVeldController());
        if (chain == Chain::kElsewhere) {
          held->AttachController(new FloatVeldController());
          ASSERT_TRUE(root->AttachController(controller));
        } else {
          ASSERT_TRUE(held->AttachController(controller));
        }
        Stream out;
        out.AddTopLevel(root);
        // Except in the third case, nothing links the root to the held object, so the controller
        // must be a top-level object itself for the loop to reach the stream.
        out.AddTopLevel(controller);
        ASSERT_TRUE(out.SaveToBuffer(data));
        // Detaching cuts the loop between object and controller, so that the local references can
        // free both. In the third case there is no loop to cut.
        if (chain != Chain::kElsewhere) held->DetachController(controller);  // no loop left in memory
      }
      ASSERT_EQ(live, Object::GetLiveObjectCount());
      {
        Stream in;
        const bool loaded = in.LoadFromMemory(0, static_cast<int>(data.size()), data.data());
        EXPECT_EQ(chain == Chain::kElsewhere, loaded);
      }
      // Holds for the refused streams and for the accepted one: whatever loading created is gone
      // once the stream is.
      EXPECT_EQ(live, Object::GetLiveObjectCount());
    }
  }
}
