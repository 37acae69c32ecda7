/*
 * Covers render states from creation through streaming to their resolution onto the leaves of a
 * scene tree. A resolve walks from the root, pushes each node's states on a stack with one column
 * per kind and gives a leaf the top of each column, except that light states along the path are
 * merged. Later tests change a resolved tree and compare it with a resolve from scratch, which
 * guards the shortcut that skips unchanged trees. The last ones edit saved bytes to build state
 * lists with repeated entries and check look-ups by kind against a plain walk. The engine and its
 * default states must be started first, which the fixture does once for the suite.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/alpha_state.h"
#include "engine/foundation/blending_state.h"
#include "engine/foundation/cgfx_state.h"
#include "engine/foundation/cull_state.h"
#include "engine/foundation/dither_state.h"
#include "engine/foundation/fog_state.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/node.h"
#include "engine/foundation/point_light.h"
#include "engine/foundation/polygon_offset_state.h"
#include "engine/foundation/render_state_stack.h"
#include "engine/foundation/shade_state.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/vertex_color_state.h"
#include "engine/foundation/wireframe_state.h"
#include "engine/foundation/z_buffer_state.h"
#include "tests/engine/support/engine_scene_fakes.h"

namespace {

// A fog state that counts the times its kind is asked, by all of its class.
class KindCountingFog : public FogState {
 public:
  // A type record of its own, based on the fog state's, gives the class its own name in streams
  // while casts to FogState still work.
  static inline const TypeRecord TYPE{"QsgKindCountingFog", &FogState::TYPE};
  // Shared by all instances, including those a stream creates, so a test must set it to zero just
  // before the calls it wants to measure.
  static inline int asked = 0;

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override {
    ++asked;
    return FogState::GetKind();
  }
  static Object* CreateFromStream(Stream& stream) { return stream.LoadNew<KindCountingFog>(); }
};

class RenderStateTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The factory registration lets a stream that
  // contains the counting fog state create it again on load.
  static void SetUpTestSuite() {
    StartEngine();
    RegisterStreamFactory(KindCountingFog::TYPE, &KindCountingFog::CreateFromStream, nullptr);
  }
};

TEST_F(RenderStateTest, DefaultTableHoldsOneInstanceOfEachKind) {
  // Listed in the order of the kind numbers, because the index into this table is also the index
  // into the default states.
  const char* names[RS_QUANTITY] = {
      "QsgAlphaState",       "QsgBlendingState",  "QsgDitherState",        "QsgCullState",  "QsgFogState",
      "QsgLightState",       "QsgMaterialState",  "QsgPolygonOffsetState", "QsgShadeState", "QsgTextureState",
      "QsgVertexColorState", "QsgWireframeState", "QsgZBufferState",       "QsgCgFXState"};
  for (int k = 0; k < RS_QUANTITY; ++k) {
    ASSERT_NE(nullptr, DefaultRenderStates[k]) << k;
    EXPECT_EQ(k, DefaultRenderStates[k]->GetKind());
    EXPECT_STREQ(names[k], DefaultRenderStates[k]->GetTypeRecord()->GetName());
  }
}

TEST_F(RenderStateTest, NewStatesHaveTheirDefaultsAndParameterIds) {
  // States are reference counted, so a RefPtr owns the instance and the plain reference beside it
  // just shortens the checks.
  RefPtr<CullState> cull_ref = new CullState();
  CullState& cull = *cull_ref;
  EXPECT_TRUE(cull.enabled);
  EXPECT_EQ(CullState::FRONT_CCW, cull.front_face);
  EXPECT_EQ(CullState::CULL_BACK, cull.cull_face);
  RefPtr<ZBufferState> z_ref = new ZBufferState();
  ZBufferState& z = *z_ref;
  EXPECT_FALSE(z.enabled);
  EXPECT_FALSE(z.write);
  EXPECT_EQ(ZBufferState::COMPARE_ALWAYS, z.compare_function);
  RefPtr<ShadeState> shade_ref = new ShadeState();
  ShadeState& shade = *shade_ref;
  EXPECT_EQ(ShadeState::SHADE_SMOOTH, shade.mode);
  RefPtr<MaterialState> material_ref = new MaterialState();
  MaterialState& material = *material_ref;
  EXPECT_EQ(ColorRGB(0.8f, 0.8f, 0.8f), material.diffuse);
  // The user data stored under a parameter id is the address of the member itself, not of a copy.
  EXPECT_EQ(&material.diffuse, material.GetUserData(1074));
  EXPECT_EQ(&material.alpha, material.GetUserData(1079));
  RefPtr<BlendingState> blending_ref = new BlendingState();
  BlendingState& blending = *blending_ref;
  EXPECT_EQ(&blending.constant_alpha, blending.GetUserData(1831));
  EXPECT_EQ(BlendingState::FACTOR_ONE, blending.source_function);
  RefPtr<PolygonOffsetState> offset_ref = new PolygonOffsetState();
  PolygonOffsetState& offset = *offset_ref;
  EXPECT_EQ(-1.0f, offset.scale);
  EXPECT_EQ(-2.0f, offset.bias);
  EXPECT_EQ(&offset.bias, offset.GetUserData(1428));
  RefPtr<VertexColorState> vc_ref = new VertexColorState();
  VertexColorState& vc = *vc_ref;
  EXPECT_EQ(VertexColorState::SOURCE_AMBIENT_AND_DIFFUSE, vc.mode);
  EXPECT_EQ(VertexColorState::FACE_FRONT_AND_BACK, vc.face);
}

// Every state kind: a changed instance saved and loaded keeps its fields, and
// the record is exactly GetStreamSize bytes.
TEST_F(RenderStateTest, EveryKindRoundTripsThroughAStream) {
  struct Case {
    const char* name;
    // Bytes the class writes beyond the part common to named objects. The z buffer's 6, for
    // example, match two one-byte flags and a four-byte compare function.
    int own_bytes;
    std::function<RenderState*()> make;
    std::function<void(RenderState*)> check;
  };
  const std::vector<Case> cases = {
      {"alpha", 9,
       [] {
         // Each maker sets values other than the defaults where it can, since a field that was
         // never written or read would otherwise still pass its check.
         auto* s = new AlphaState();
         s->test_enabled = true;
         s->test_function = AlphaState::TEST_GEQUAL;
         s->test_reference = 0.25f;
         return s;
       },
       [](RenderState* r) {
         auto* s = r->CastTo<AlphaState>();
         EXPECT_TRUE(s->test_enabled);
         EXPECT_EQ(AlphaState::TEST_GEQUAL, s->test_function);
         EXPECT_EQ(0.25f, s->test_reference);
       }},
      {"blending", 37,
       [] {
         auto* s = new BlendingState();
         s->equation = BlendingState::EQUATION_MAX;
         s->source_alpha_function = BlendingState::FACTOR_SRC_ALPHA_SATURATE;
         s->constant_color = ColorRGB(0.1f, 0.2f, 0.3f);
         s->constant_alpha = 0.5f;
         return s;
       },
       [](RenderState* r) {
         auto* s = r->CastTo<BlendingState>();
         EXPECT_EQ(BlendingState::EQUATION_MAX, s->equation);
         EXPECT_EQ(BlendingState::FACTOR_SRC_ALPHA_SATURATE, s->source_alpha_function);
         EXPECT_EQ(ColorRGB(0.1f, 0.2f, 0.3f), s->constant_color);
         EXPECT_EQ(0.5f, s->constant_alpha);
       }},
      {"dither", 1,
       [] {
         auto* s = new DitherState();
         s->enabled = true;
         return s;
       },
       [](RenderState* r) { EXPECT_TRUE(r->CastTo<DitherState>()->enabled); }},
      {"cull", 9,
       [] {
         auto* s = new CullState();
         s->enabled = false;
         s->front_face = CullState::FRONT_CW;
         return s;
       },
       [](RenderState* r) {
         EXPECT_FALSE(r->CastTo<CullState>()->enabled);
         EXPECT_EQ(CullState::FRONT_CW, r->CastTo<CullState>()->front_face);
       }},
      {"fog", 33,
       [] {
         auto* s = new FogState();
         s->end = 7.0f;
         s->color = ColorRGB(1, 0, 1);
         s->density_function = FogState::DENSITY_EXPSQR;
         return s;
       },
       [](RenderState* r) {
         EXPECT_EQ(7.0f, r->CastTo<FogState>()->end);
         EXPECT_EQ(ColorRGB(1, 0, 1), r->CastTo<FogState>()->color);
         EXPECT_EQ(FogState::DENSITY_EXPSQR, r->CastTo<FogState>()->density_function);
       }},
      {"material", 56,
       [] {
         // Four colours of three floats take 48 bytes and the two single floats 8, which gives the
         // 56 expected. Diffuse is left alone, so its default has to survive the trip as well.
         auto* s = new MaterialState();
         s->emissive = ColorRGB(0.1f, 0.1f, 0.1f);
         s->ambient = ColorRGB(0.3f, 0.3f, 0.3f);
         s->specular = ColorRGB(1, 1, 1);
         s->shininess = 0.5f;
         s->alpha = 0.75f;
         return s;
       },
       [](RenderState* r) {
         auto* s = r->CastTo<MaterialState>();
         EXPECT_EQ(ColorRGB(0.1f, 0.1f, 0.1f), s->emissive);
         EXPECT_EQ(ColorRGB(0.3f, 0.3f, 0.3f), s->ambient);
         EXPECT_EQ(ColorRGB(0.8f, 0.8f, 0.8f), s->diffuse);
         EXPECT_EQ(ColorRGB(1, 1, 1), s->specular);
         EXPECT_EQ(0.5f, s->shininess);
         EXPECT_EQ(0.75f, s->alpha);
       }},
      {"polygon offset", 11,
       [] {
         auto* s = new PolygonOffsetState();
         s->line_enabled = true;
         s->bias = 3.0f;
         return s;
       },
       [](RenderState* r) {
         EXPECT_TRUE(r->CastTo<PolygonOffsetState>()->line_enabled);
         EXPECT_EQ(3.0f, r->CastTo<PolygonOffsetState>()->bias);
       }},
      {"shade", 4,
       [] {
         auto* s = new ShadeState();
         s->mode = ShadeState::SHADE_FLAT;
         return s;
       },
       [](RenderState* r) { EXPECT_EQ(ShadeState::SHADE_FLAT, r->CastTo<ShadeState>()->mode); }},
      {"vertex colour", 9,
       [] {
         auto* s = new VertexColorState();
         s->enabled = true;
         s->mode = VertexColorState::SOURCE_SPECULAR;
         s->face = VertexColorState::FACE_BACK;
         return s;
       },
       [](RenderState* r) {
         EXPECT_TRUE(r->CastTo<VertexColorState>()->enabled);
         EXPECT_EQ(VertexColorState::SOURCE_SPECULAR, r->CastTo<VertexColorState>()->mode);
         EXPECT_EQ(VertexColorState::FACE_BACK, r->CastTo<VertexColorState>()->face);
       }},
      {"wireframe", 1,
       [] {
         auto* s = new WireframeState();
         s->enabled = true;
         return s;
       },
       [](RenderState* r) { EXPECT_TRUE(r->CastTo<WireframeState>()->enabled); }},
      {"z buffer", 6,
       [] {
         auto* s = new ZBufferState();
         s->write = true;
         s->compare_function = ZBufferState::COMPARE_LEQUAL;
         return s;
       },
       [](RenderState* r) {
         EXPECT_TRUE(r->CastTo<ZBufferState>()->write);
         EXPECT_EQ(ZBufferState::COMPARE_LEQUAL, r->CastTo<ZBufferState>()->compare_function);
       }},
      {"cgfx", 0, [] { return new CgFXState(); }, [](RenderState*) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<RenderState> state(c.make());
    state->SetName("state");
    // The common part is the type name, the five letters of "state" and 21 fixed bytes. For
    // "QsgAlphaState" that is 13 + 5 + 21 = 39, and with its own 9 bytes the record is 48 long.
    EXPECT_EQ(c.own_bytes,
              state->GetStreamSize() - (static_cast<int>(std::strlen(state->GetTypeRecord()->GetName())) + 5 + 21));
    const std::vector<uint8_t> data = SaveObjects({state});
    // Saving one object adds 13 bytes around its record, so the alpha state's 48 bytes make a
    // buffer of 61. A GetStreamSize that disagrees with what is written fails here.
    EXPECT_EQ(static_cast<std::size_t>(13 + state->GetStreamSize()), data.size());
    Stream in;
    ASSERT_TRUE(LoadObjects(in, data));
    ASSERT_EQ(1, in.GetTopLevelCount());
    RenderState* loaded = in.GetTopLevel(0)->CastTo<RenderState>();
    ASSERT_NE(nullptr, loaded);
    // A cast would also accept a derived class; the loaded object must have the very type that was
    // saved.
    EXPECT_TRUE(loaded->IsExactly(*state->GetTypeRecord()));
    EXPECT_STREQ("state", loaded->GetName());
    c.check(loaded);
  }
}

TEST_F(RenderStateTest, EnumerantsOutOfRangeFallBackToTheDefault) {
  RefPtr<ZBufferState> z(new ZBufferState());
  // The member is a plain number and takes any value; it is the trip through the stream that turns
  // 42 and -3 back into the defaults.
  z->compare_function = 42;
  RefPtr<CullState> cull(new CullState());
  cull->cull_face = -3;
  const std::vector<uint8_t> data = SaveObjects({z, cull});
  Stream in;
  ASSERT_TRUE(LoadObjects(in, data));
  EXPECT_EQ(ZBufferState::COMPARE_ALWAYS, in.GetTopLevel(0)->CastTo<ZBufferState>()->compare_function);
  EXPECT_EQ(CullState::CULL_BACK, in.GetTopLevel(1)->CastTo<CullState>()->cull_face);
}

TEST_F(RenderStateTest, LightStateEntriesAreKeptByObjectId) {
  RefPtr<LightState> state(new LightState());
  std::vector<RefPtr<Light>> lights;
  // One light more than a light state has room for.
  for (int i = 0; i < 9; ++i) lights.emplace_back(new PointLight());
  EXPECT_EQ(0, state->AttachLight(lights[0]));
  // 8, one past the last slot, is the answer for a refusal: here for a duplicate, then for null
  // and, with the slots filled, for a ninth light.
  EXPECT_EQ(8, state->AttachLight(lights[0]));
  EXPECT_EQ(8, state->AttachLight(nullptr));
  for (int i = 1; i < 8; ++i) EXPECT_EQ(i, state->AttachLight(lights[i]));
  EXPECT_EQ(8, state->AttachLight(lights[8]));
  EXPECT_EQ(8, state->GetQuantity());

  // A different object with entry 3's ID is removed in its place; the rest stay.
  RefPtr<PointLight> twin(new PointLight());
  twin->SetId(lights[3]->GetId());
  // The answer is the slot that was emptied, found by comparing ids and not pointers.
  EXPECT_EQ(3, state->RemoveLight(twin));
  EXPECT_EQ(nullptr, state->GetLight(3));
  EXPECT_EQ(lights[4].Get(), state->GetLight(4));
  // Removal left a gap instead of moving later entries down, and attaching fills the first free
  // slot, so the light refused earlier now lands in slot 3.
  EXPECT_EQ(3, state->AttachLight(lights[8]));
  EXPECT_EQ(nullptr, state->GetLight(8));
  EXPECT_EQ(nullptr, state->DetachLight(9).Get());
  EXPECT_EQ(lights[0].Get(), state->DetachLight(0).Get());
  // Eight lights, less the one removed, plus the one put into the gap, less the one detached from
  // slot 0.
  EXPECT_EQ(7, state->GetQuantity());
}

TEST_F(RenderStateTest, TextureStateRefusesUnitsBeyondFour) {
  RefPtr<TextureState> state(new TextureState());
  RefPtr<Texture> texture(new Texture());
  state->SetTexture(1, texture);
  // Units run from 0 to 3, so this call is ignored. The quantity counts occupied units, not the
  // highest one in use, and is therefore 1 with just unit 1 filled.
  state->SetTexture(4, texture);
  EXPECT_EQ(1, state->GetQuantity());
  EXPECT_EQ(nullptr, state->GetTexture(4));
  EXPECT_EQ(nullptr, state->DetachTexture(4).Get());
  EXPECT_EQ(texture.Get(), state->GetTexture(1));
  EXPECT_EQ(texture.Get(), state->DetachTexture(1).Get());
  EXPECT_EQ(0, state->GetQuantity());
}

TEST_F(RenderStateTest, ContainerStatesStoreTheirEntriesAndEmptySlots) {
  RefPtr<LightState> lights(new LightState());
  RefPtr<PointLight> light(new PointLight());
  light->SetName("lamp");
  lights->AttachLight(light);
  RefPtr<TextureState> textures(new TextureState());
  RefPtr<Texture> texture(new Texture());
  texture->SetName("wood");
  // Leaves units 0 and 1 empty, so the load has to restore the position of the texture and not
  // merely its presence.
  textures->SetTexture(2, texture);
  const std::vector<uint8_t> data = SaveObjects({lights, textures});
  Stream in;
  ASSERT_TRUE(LoadObjects(in, data));
  LightState* loaded_lights = in.GetTopLevel(0)->CastTo<LightState>();
  TextureState* loaded_textures = in.GetTopLevel(1)->CastTo<TextureState>();
  ASSERT_NE(nullptr, loaded_lights);
  ASSERT_NE(nullptr, loaded_textures);
  ASSERT_NE(nullptr, loaded_lights->GetLight(0));
  EXPECT_STREQ("lamp", loaded_lights->GetLight(0)->GetName());
  EXPECT_EQ(1, loaded_lights->GetQuantity());
  EXPECT_EQ(nullptr, loaded_textures->GetTexture(0));
  ASSERT_NE(nullptr, loaded_textures->GetTexture(2));
  // A search by name on a container state also reaches the entries it holds.
  EXPECT_EQ(loaded_textures->GetTexture(2), loaded_textures->FindByName("wood"));
  EXPECT_EQ(loaded_lights->GetLight(0), loaded_lights->FindByName("lamp"));
}

// A root with leaves under it, for propagation.
struct Scene {
  RefPtr<Node> root{new Node(2, 1)};
  RefPtr<Node> inner{new Node(1, 1)};
  RefPtr<TriMesh> outer_leaf{new TriMesh()};
  RefPtr<TriMesh> inner_leaf{new TriMesh()};
  // The root holds outer_leaf in slot 0 and inner in slot 1, with inner_leaf below inner. A state
  // on the root thus reaches both leaves and a state on inner reaches inner_leaf alone.
  Scene() {
    root->SetChild(0, outer_leaf);
    root->SetChild(1, inner);
    inner->SetChild(0, inner_leaf);
  }
};

TEST_F(RenderStateTest, LeavesWithoutStatesResolveToTheDefaults) {
  Scene scene;
  // Null means that the caller brings no stack; the resolve then prepares its own, with the
  // defaults at the bottom of each column.
  scene.root->ResolveRenderStates(nullptr);
  for (int k = 0; k < RS_QUANTITY; ++k) {
    EXPECT_EQ(DefaultRenderStates[k], scene.inner_leaf->GetState(k)) << k;
    EXPECT_EQ(DefaultRenderStates[k], scene.outer_leaf->GetState(k)) << k;
  }
}

TEST_F(RenderStateTest, NearestStateOfAKindWins) {
  Scene scene;
  RefPtr<CullState> root_cull(new CullState());
  RefPtr<CullState> inner_cull(new CullState());
  scene.root->SetRenderState(root_cull);
  scene.inner->SetRenderState(inner_cull);
  scene.root->ResolveRenderStates(nullptr);
  EXPECT_EQ(inner_cull.Get(), scene.inner_leaf->GetState(RS_CULL));
  EXPECT_EQ(root_cull.Get(), scene.outer_leaf->GetState(RS_CULL));
  // Resolving from an inner node pushes the ancestors' states first.
  scene.inner->RemoveRenderState(RS_CULL);
  scene.inner->ResolveRenderStates(nullptr);
  EXPECT_EQ(root_cull.Get(), scene.inner_leaf->GetState(RS_CULL));
}

TEST_F(RenderStateTest, ResolvingAgainKeepsUnchangedEntriesAndTheirCounts) {
  Scene scene;
  RefPtr<CullState> cull(new CullState());
  scene.root->SetRenderState(cull);
  scene.root->ResolveRenderStates(nullptr);
  // Taken after the first resolve, when the leaves already hold their references. A second resolve
  // that added references without releasing the old ones would raise these numbers.
  const int count = cull->GetReferences();
  const int default_count = DefaultRenderStates[RS_FOG]->GetReferences();
  scene.root->ResolveRenderStates(nullptr);
  EXPECT_EQ(count, cull->GetReferences());
  EXPECT_EQ(default_count, DefaultRenderStates[RS_FOG]->GetReferences());
}

TEST_F(RenderStateTest, LightsMergeAlongThePathRootFirstWithoutDuplicates) {
  Scene scene;
  RefPtr<PointLight> a(new PointLight()), b(new PointLight()), c(new PointLight());
  RefPtr<LightState> root_lights(new LightState());
  root_lights->AttachLight(a);
  root_lights->AttachLight(b);
  RefPtr<LightState> inner_lights(new LightState());
  inner_lights->AttachLight(c);
  // The light a is already on the root, so the merge must skip it here: a and b come from the
  // root, then c from inner, three in total.
  inner_lights->AttachLight(a);
  scene.root->SetRenderState(root_lights);
  scene.inner->SetRenderState(inner_lights);
  scene.root->ResolveRenderStates(nullptr);
  LightState* merged = scene.inner_leaf->GetState(RS_LIGHT)->CastTo<LightState>();
  ASSERT_NE(nullptr, merged);
  // The merge goes into a separate light state. Writing it into either source would change what
  // other leaves under the same nodes receive.
  EXPECT_NE(root_lights.Get(), merged);
  EXPECT_NE(inner_lights.Get(), merged);
  EXPECT_EQ(3, merged->GetQuantity());
  EXPECT_EQ(a.Get(), merged->GetLight(0));
  EXPECT_EQ(b.Get(), merged->GetLight(1));
  EXPECT_EQ(c.Get(), merged->GetLight(2));
  // The leaf is the sole owner of its merged state.
  EXPECT_EQ(1, merged->GetReferences());
}

TEST_F(RenderStateTest, NineLightsOnOnePathKeepTheEightNearestTheRoot) {
  std::vector<RefPtr<Node>> path;
  std::vector<RefPtr<PointLight>> lights;
  path.emplace_back(new Node(1, 1));
  for (int i = 0; i < 9; ++i) {
    lights.emplace_back(new PointLight());
    RefPtr<LightState> state(new LightState());
    state->AttachLight(lights.back());
    path.back()->SetRenderState(state);
    // Nine nodes carry one light each, but just the first eight need a further child. Once the new
    // node is appended, its parent is the second to last in the path.
    if (i < 8) {
      path.emplace_back(new Node(1, 1));
      path[path.size() - 2]->SetChild(0, path.back());
    }
  }
  RefPtr<TriMesh> leaf(new TriMesh());
  path.back()->SetChild(0, leaf);
  path.front()->ResolveRenderStates(nullptr);
  LightState* merged = leaf->GetState(RS_LIGHT)->CastTo<LightState>();
  ASSERT_NE(nullptr, merged);
  // The light on the deepest node, lights[8], finds the merged state full and is left out.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(lights[i].Get(), merged->GetLight(i));
}

TEST_F(RenderStateTest, FullColumnsDropPushesAndTheirPairedPops) {
  // 128 nested nodes with an alpha state each; a leaf below every node.
  std::vector<RefPtr<Node>> nodes;
  std::vector<RefPtr<AlphaState>> states;
  std::vector<RefPtr<TriMesh>> leaves;
  for (int i = 0; i < 128; ++i) {
    nodes.emplace_back(new Node(2, 1));
    states.emplace_back(new AlphaState());
    nodes.back()->SetRenderState(states.back());
    leaves.emplace_back(new TriMesh());
    // The leaf sits in slot 1 behind the nested node in slot 0. In a visit in slot order, leaf 126
    // is resolved after node 127 was pushed and popped, so it shows whether that pop wrongly
    // removed states[126].
    nodes.back()->SetChild(1, leaves.back());
    if (i > 0) nodes[i - 1]->SetChild(0, nodes.back());
  }
  nodes.front()->ResolveRenderStates(nullptr);
  // The push of states[127] found the column full and was dropped, so the deepest leaf gets the
  // state of the node above its own parent.
  EXPECT_EQ(states[126].Get(), leaves[127]->GetState(RS_ALPHA));
  EXPECT_EQ(states[126].Get(), leaves[126]->GetState(RS_ALPHA));
  EXPECT_EQ(states[0].Get(), leaves[0]->GetState(RS_ALPHA));

  // The stack itself ends where it began.
  RenderStateStack stack;
  stack.Init();
  for (auto& s : states) stack.Push(s);
  EXPECT_EQ(RenderStateStack::MAX_DEPTH, stack.GetDepth(RS_ALPHA));
  stack.Pop(states[127]);
  // Entry 0 lies below the pushed states, so states[i] sits at entry i + 1. Popping the dropped
  // states[127] must leave the top, states[126] at entry 127, in place.
  EXPECT_EQ(states[126].Get(), stack.GetEntry(RS_ALPHA, 127));
  for (int i = 126; i >= 0; --i) stack.Pop(states[i]);
  EXPECT_EQ(0, stack.GetDepth(RS_ALPHA));
  // One pop too many leaves the depth at 0 and does not run below the column.
  stack.Pop(states[0]);
  EXPECT_EQ(0, stack.GetDepth(RS_ALPHA));
}

// A resolve from outside is skipped while nothing it reads has changed; every
// kind of change below must still reach the leaves.
struct ChangeCase {
  const char* name;
  // Receives the scene after its first resolve. The light cases ignore the argument and change the
  // shared light state that hangs on the root.
  std::function<void(Scene&)> change;
};

// The states a resolve from scratch gives the leaf; merged light states compare by their lights.
void ExpectResolvedAsFromScratch(TriMesh& leaf, const char* name) {
  RenderStateStack stack;
  stack.Init();
  // Gathers the states on the way from the root to this leaf. Resolving into a local array then
  // gives the expected result without going through the states the leaf has stored.
  leaf.PushStatesFromRoot(stack);
  RefPtr<RenderState> expected[RS_QUANTITY];
  stack.Resolve(expected);
  for (int k = 0; k < RS_QUANTITY; ++k) {
    // Other kinds are shared objects and can be compared by pointer. A merged light state is built
    // for its leaf, so two equal results are different objects and are compared slot by slot.
    if (k != RS_LIGHT) {
      EXPECT_EQ(expected[k].Get(), leaf.GetState(k)) << name << ", kind " << k;
      continue;
    }
    const LightState* want = expected[k]->CastTo<LightState>();
    const LightState* got = leaf.GetState(k) != nullptr ? leaf.GetState(k)->CastTo<LightState>() : nullptr;
    ASSERT_NE(nullptr, got) << name;
    for (int i = 0; i < LightState::MAX_LIGHTS; ++i)
      EXPECT_EQ(want->GetLight(i), got->GetLight(i)) << name << ", light " << i;
  }
}

TEST_F(RenderStateTest, EveryChangeAfterAResolveReachesTheNextOne) {
  RefPtr<PointLight> a(new PointLight()), b(new PointLight()), c(new PointLight());
  RefPtr<LightState> lights(new LightState());
  RefPtr<CullState> cull(new CullState());
  const ChangeCase cases[] = {
      {"state set on an inner node", [](Scene& s) { s.inner->SetRenderState(new CullState()); }},
      {"state replaced", [](Scene& s) { s.root->SetRenderState(new CullState()); }},
      {"state removed", [](Scene& s) { s.root->RemoveRenderState(RS_CULL); }},
      {"all states removed", [](Scene& s) { s.root->RemoveAllRenderStates(); }},
      {"leaf moved under the inner node",
       [](Scene& s) {
         s.root->DetachChild(s.outer_leaf);
         s.inner->SetChild(1, s.outer_leaf);
       }},
      {"inner node moved under a new node with its own state",
       [](Scene& s) {
         // Putting middle into slot 1 first takes inner away from the root, and the scene's own
         // reference keeps inner alive until middle adopts it.
         RefPtr<Node> middle(new Node(1, 1));
         middle->SetRenderState(new FogState());
         s.root->SetChild(1, middle);
         middle->SetChild(0, s.inner);
       }},
      {"light attached", [&](Scene&) { lights->AttachLight(c); }},
      {"light removed", [&](Scene&) { lights->RemoveLight(a); }},
      {"light detached", [&](Scene&) { lights->DetachLight(1); }},
      {"all lights detached", [&](Scene&) { lights->DetachAllLights(); }},
      {"subtree resolved with a caller's stack",
       [](Scene& s) {
         // This stack knows nothing of the root's states and carries a foreign cull state, so
         // inner_leaf ends up with results that do not fit its place in the tree. The next resolve
         // from the root must replace them although no node changed.
         RenderStateStack own;
         own.Init();
         RefPtr<CullState> odd(new CullState());
         own.Push(odd);
         s.inner->ResolveRenderStates(&own);
         own.Pop(odd);
       }},
      {"default replaced",
       [](Scene&) {
         CullState::ReleaseDefaultState();
         CullState::RegisterDefaultState();
       }},
  };
  for (const ChangeCase& test : cases) {
    Scene scene;
    // The scene is new for each case but the light state is shared, so whatever the previous case
    // did to its lights is undone here.
    lights->DetachAllLights();
    lights->AttachLight(a);
    lights->AttachLight(b);
    scene.root->SetRenderState(cull);
    scene.root->SetRenderState(lights);
    scene.inner->SetRenderState(new MaterialState());
    // Gives the leaves results that the next resolve could wrongly keep; without this call there
    // would be nothing to skip.
    scene.root->ResolveRenderStates(nullptr);
    test.change(scene);
    scene.root->ResolveRenderStates(nullptr);
    ExpectResolvedAsFromScratch(*scene.inner_leaf, test.name);
    // Both leaves are checked, because a change on inner concerns one of them and a change on the
    // root concerns both.
    ExpectResolvedAsFromScratch(*scene.outer_leaf, test.name);
  }
}

TEST_F(RenderStateTest, AnUnchangedTreeKeepsItsResolvedStates) {
  Scene scene;
  RefPtr<LightState> lights(new LightState());
  lights->AttachLight(new PointLight());
  scene.root->SetRenderState(lights);
  scene.root->ResolveRenderStates(nullptr);
  // The check goes by object identity: a repeated merge could hold equal lights, and comparing
  // contents would not reveal that the work was done twice.
  const RenderState* merged = scene.inner_leaf->GetState(RS_LIGHT);
  // Updating moves nothing a resolve reads: the merged light state stays.
  scene.root->UpdateWorldState(1.0f);
  scene.root->ResolveRenderStates(nullptr);
  EXPECT_EQ(merged, scene.inner_leaf->GetState(RS_LIGHT));
}

// The first entry of each kind, as a walk of the list finds it.
RenderState* FirstOfKind(const Spatial& spatial, int kind) {
  // Serves as the yardstick for GetRenderState: it asks the entries for their kind in list order,
  // skips null ones and stops at the first match.
  for (int i = 0; i < spatial.GetRenderStateCount(); ++i) {
    RenderState* state = spatial.GetRenderStateAt(i);
    if (state != nullptr && state->GetKind() == kind) return state;
  }
  return nullptr;
}

// A node whose list names one fog state `names` times and then a material
// state, loaded from a stream as a player loads it.
RefPtr<Node> FogNamedManyTimesThenMaterial(uint32_t names) {
  RefPtr<Node> node(new Node());
  RefPtr<RenderState> fog(new KindCountingFog());
  RefPtr<RenderState> material(new MaterialState());
  node->SetRenderState(material);
  node->SetRenderState(fog);  // put in front: [fog, material]
  // This stream serves only to learn the link ids of the two states. The search below depends on
  // the second stream giving the same objects the same ids.
  Stream probe;
  probe.AddTopLevel(node);
  probe.RegisterAll();
  // The saved form of the list: a count of 2 and the two link ids, 12 bytes in a row that can be
  // found in the buffer.
  const uint32_t list[3] = {2, probe.GetLinkId(fog), probe.GetLinkId(material)};
  probe.ClearRegistration();
  Stream out;
  out.AddTopLevel(node);
  std::vector<uint8_t> data;
  EXPECT_TRUE(out.SaveToBuffer(data));
  std::size_t at = 0;
  while (at + sizeof list <= data.size() && std::memcmp(data.data() + at, list, sizeof list) != 0) ++at;
  // If the pattern is not found, the loop ends with fewer than 12 bytes left and this check fails.
  EXPECT_LT(at + sizeof list, data.size()) << "the saved list";
  // Room for the count, one id per fog entry and the material's id. With names = 3 that is 4 * 5 =
  // 20 bytes, which take the place of the original 12.
  std::vector<uint8_t> names_bytes(4 * (static_cast<std::size_t>(names) + 2));
  const uint32_t count = names + 1;
  std::memcpy(names_bytes.data(), &count, 4);
  for (uint32_t i = 0; i < names; ++i) std::memcpy(names_bytes.data() + 4 + 4 * i, &list[1], 4);
  // The material's id comes last, after the count and the fog ids: at offset 16 when names is 3.
  std::memcpy(names_bytes.data() + 4 + 4 * names, &list[2], 4);
  data.erase(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + 12));
  data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), names_bytes.begin(), names_bytes.end());
  const std::vector<RefPtr<Object>> tops = LoadTopLevelAsAPlayer(data.data(), data.size());
  EXPECT_EQ(1u, tops.size());
  // Null when nothing was loaded or the first object is not a node, so callers must test the
  // result before using it.
  return RefPtr<Node>(tops.empty() ? nullptr : tops[0]->CastTo<Node>());
}

// Effects look their owner's states up on every draw: a lookup reads no entry
// of the list, however many entries come before the one it finds.
TEST_F(RenderStateTest, LookingAStateUpReadsNoEntryOfTheList) {
  constexpr uint32_t kNames = 100000;
  RefPtr<Node> node = FogNamedManyTimesThenMaterial(kNames);
  ASSERT_TRUE(node);
  ASSERT_EQ(static_cast<int>(kNames) + 1, node->GetRenderStateCount());
  // The list is 100000 times the same fog state at indices 0 to 99999, then the material at index
  // 100000.
  const RefPtr<RenderState> fog = node->GetRenderStateAt(0);
  const RefPtr<RenderState> material = node->GetRenderStateAt(static_cast<int>(kNames));
  // Reset after the load, so kinds asked while the list was being built do not count.
  KindCountingFog::asked = 0;
  EXPECT_EQ(material, node->GetRenderState(RS_MATERIAL));
  // An absent kind is the worst case for a walk, which would have to read the whole list before
  // answering null.
  EXPECT_EQ(nullptr, node->GetRenderState(RS_CULL));
  EXPECT_EQ(fog, node->GetRenderState(RS_FOG));
  EXPECT_EQ(0, KindCountingFog::asked) << "entries read by three lookups";
  // Numbers just outside the valid kinds, on either side, answer null.
  EXPECT_EQ(nullptr, node->GetRenderState(-1));
  EXPECT_EQ(nullptr, node->GetRenderState(RS_QUANTITY));
}

// Whatever changes the list, a lookup answers the first entry of the kind.
TEST_F(RenderStateTest, LookupsFollowEveryChangeOfTheList) {
  // Starts as fog, fog, fog, material, with the same fog state in the first three entries.
  RefPtr<Node> node = FogNamedManyTimesThenMaterial(3);
  ASSERT_TRUE(node);
  RefPtr<RenderState> cull(new CullState());
  RefPtr<RenderState> other_fog(new FogState());
  RefPtr<RenderState> other_material(new MaterialState());
  // The steps run in order on one node, each on the list the previous one left. Removing the fog
  // kind, for instance, takes away other_fog, which was set over the first entry, and the look-up
  // must then answer the older fog state still named behind it.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"loaded", [] {}},
      {"set a new kind", [&] { node->SetRenderState(cull); }},
      {"set over the first of a kind", [&] { node->SetRenderState(other_fog); }},
      {"set over the last entry", [&] { node->SetRenderState(other_material); }},
      {"remove the first of a kind named again later", [&] { node->RemoveRenderState(RS_FOG); }},
      {"remove a kind named once", [&] { node->RemoveRenderState(RS_CULL); }},
      {"remove all", [&] { node->RemoveAllRenderStates(); }},
      {"set into an empty list", [&] { node->SetRenderState(cull); }},
  };
  for (const auto& change : changes) {
    change.second();
    // Goes through the kinds after each step, not just the one changed, so an answer that went
    // stale when other entries moved is caught as well.
    for (int kind = 0; kind < RS_QUANTITY; ++kind) {
      EXPECT_EQ(FirstOfKind(*node, kind), node->GetRenderState(kind)) << change.first << ", kind " << kind;
    }
  }
}

}  // namespace
