/*
 * Checks that the size an object graph reports matches the bytes it saves, and that loading those
 * bytes gives back the same graph. Samples builds a table from type name to a function that makes
 * a fresh object, with the helpers Patch and Default covering the repetitive rows. One test walks
 * the factory registry and demands a row for each loadable class; the other walks the table and
 * saves, loads and saves again. Both depend on the fixture having started the engine, which fills
 * that registry.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/animation/color_rgb_veld_controller.h"
#include "engine/animation/euler_veld_controller.h"
#include "engine/animation/float_veld_controller.h"
#include "engine/animation/ik_controller.h"
#include "engine/animation/int_veld_controller.h"
#include "engine/animation/ivector3_veld_controller.h"
#include "engine/animation/keyframe_controller.h"
#include "engine/animation/morph_veld_controller.h"
#include "engine/animation/particle_controller.h"
#include "engine/animation/particles.h"
#include "engine/animation/point_controller.h"
#include "engine/animation/quaternion_veld_controller.h"
#include "engine/animation/skin_controller.h"
#include "engine/animation/vector2_veld_controller.h"
#include "engine/animation/vector3_veld_controller.h"
#include "engine/foundation/alpha_state.h"
#include "engine/foundation/ambient_light.h"
#include "engine/foundation/billboard_node.h"
#include "engine/foundation/blending_state.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/camera_target_node.h"
#include "engine/foundation/cgfx_state.h"
#include "engine/foundation/cull_state.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/dither_state.h"
#include "engine/foundation/dlod_node.h"
#include "engine/foundation/fog_state.h"
#include "engine/foundation/image.h"
#include "engine/foundation/light_node.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/light_target_node.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/node.h"
#include "engine/foundation/point_light.h"
#include "engine/foundation/polygon_offset_state.h"
#include "engine/foundation/polyline.h"
#include "engine/foundation/polypoint.h"
#include "engine/foundation/screen_polygon.h"
#include "engine/foundation/shade_state.h"
#include "engine/foundation/smart_color_rgb_data_container.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector2f_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/spot_light.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/switch_node.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/vertex_color_state.h"
#include "engine/foundation/wireframe_state.h"
#include "engine/foundation/z_buffer_state.h"
#include "engine/render/effect_model.h"
#include "engine/render/effects/effect_billboard.h"
#include "engine/render/effects/effect_billboard_with_trail.h"
#include "engine/render/effects/effect_metaballs.h"
#include "engine/render/effects/effect_spikes.h"
#include "engine/render/effects/effect_stream.h"
#include "engine/render/effects/effect_tcb_curves.h"
#include "engine/render/effects/effect_tex_displacement.h"
#include "engine/render/effects/effect_tex_transformer.h"
#include "engine/render/opengl_camera.h"
#include "engine/render/pixel_shader.h"
#include "engine/render/shader_constants.h"
#include "engine/render/vertex_shader.h"
#include "engine/startup/engine_startup.h"
#include "engine/surfaces/bezier/bezier_cylinder2.h"
#include "engine/surfaces/bezier/bezier_cylinder3.h"
#include "engine/surfaces/bezier/bezier_mesh.h"
#include "engine/surfaces/bezier/bezier_rectangle2.h"
#include "engine/surfaces/bezier/bezier_rectangle3.h"
#include "engine/surfaces/bezier/bezier_triangle2.h"
#include "engine/surfaces/bezier/bezier_triangle3.h"
#include "engine/surfaces/bsp/bsp_node.h"
#include "engine/surfaces/bsp/bsp_tree.h"
#include "engine/surfaces/clod/clod_mesh.h"
#include "engine/surfaces/planar/bump_map.h"
#include "engine/surfaces/planar/gloss_map.h"
#include "engine/surfaces/planar/planar_reflection.h"
#include "engine/surfaces/planar/planar_shadow.h"
#include "engine/surfaces/planar/projected_texture.h"
#include "engine/surfaces/portals/convex_region.h"
#include "engine/surfaces/portals/convex_region_manager.h"
#include "engine/surfaces/portals/portal.h"
#include "engine/surfaces/terrain/terrain_page.h"

namespace {

// A patch over the control points 0 to count - 1.
template <class T>
RefPtr<BezierPatch> Patch(int count) {
  // The count must be the number of control points T is defined by, since the list goes to its
  // constructor unchanged. The result is typed as the base class so that patches of different
  // kinds can share one vector, as in the QsgBezierMesh row.
  std::vector<int32_t> indices;
  for (int k = 0; k < count; ++k) indices.push_back(k);
  return RefPtr<BezierPatch>(new T(indices));
}

// Suits classes that need no setup before a round trip. Taking no arguments and returning the base
// handle gives each instantiation the signature the table stores, so its address can serve as a
// row without a lambda.
template <class T>
RefPtr<Object> Default() {
  return RefPtr<Object>(new T());
}

// One populated sample per streamable class; every class that StartEngine
// registers with a stream factory must have a row here.
std::map<std::string, std::function<RefPtr<Object>()>> Samples() {
  // The key has to equal the name in the class's type record letter for letter, since the round
  // trip compares the two and the registry check looks rows up by it. The functions run only when
  // a test calls them, so building the table creates no engine objects.
  std::map<std::string, std::function<RefPtr<Object>()>> samples;
  samples["QsgSmartIntDataContainer"] = [] {
    RefPtr<SmartIntDataContainer> c(new SmartIntDataContainer(3));
    (*c)[1] = -5;
    // The other container rows set no name, so the stored string is exercised both with and
    // without a text.
    c->SetName("indices");
    return RefPtr<Object>(c);
  };
  samples["QsgSmartVector3fDataContainer"] = [] {
    RefPtr<SmartVector3fDataContainer> c(new SmartVector3fDataContainer(2));
    (*c)[0] = Vector3(1, 2, 3);
    (*c)[1] = Vector3(4, 5, 6);
    return RefPtr<Object>(c);
  };
  samples["QsgSmartVector2fDataContainer"] = [] {
    RefPtr<SmartVector2fDataContainer> c(new SmartVector2fDataContainer(2));
    (*c)[0] = Vector2(1, 2);
    (*c)[1] = Vector2(3, 4);
    return RefPtr<Object>(c);
  };
  samples["QsgSmartColorRGBDataContainer"] = [] {
    RefPtr<SmartColorRGBDataContainer> c(new SmartColorRGBDataContainer(1));
    (*c)[0] = ColorRGB(0.5f, 0.25f, 1);
    c->SetHostLink(true);
    return RefPtr<Object>(c);
  };
  samples["QsgAlphaState"] = &Default<AlphaState>;
  samples["QsgAmbientLight"] = &Default<AmbientLight>;
  samples["QsgBillboardNode"] = &Default<BillboardNode>;
  samples["QsgBlendingState"] = &Default<BlendingState>;
  samples["QsgCamera"] = &Default<Camera>;
  samples["QsgCameraNode"] = &Default<CameraNode>;
  samples["QsgCameraTargetNode"] = &Default<CameraTargetNode>;
  samples["QsgCgFXState"] = &Default<CgFXState>;
  samples["QsgCullState"] = &Default<CullState>;
  samples["QsgDirectionalLight"] = &Default<DirectionalLight>;
  samples["QsgDitherState"] = &Default<DitherState>;
  samples["QsgDlodNode"] = &Default<DlodNode>;
  samples["QsgFogState"] = &Default<FogState>;
  samples["QsgImage"] = &Default<Image>;
  samples["QsgLightNode"] = &Default<LightNode>;
  samples["QsgLightState"] = &Default<LightState>;
  samples["QsgLightTargetNode"] = &Default<LightTargetNode>;
  samples["QsgMaterialState"] = &Default<MaterialState>;
  samples["QsgPointLight"] = &Default<PointLight>;
  samples["QsgPolygonOffsetState"] = &Default<PolygonOffsetState>;
  samples["QsgPolyline"] = &Default<Polyline>;
  samples["QsgPolypoint"] = &Default<Polypoint>;
  samples["QsgScreenPolygon"] = &Default<ScreenPolygon>;
  samples["QsgShadeState"] = &Default<ShadeState>;
  samples["QsgSpotLight"] = &Default<SpotLight>;
  samples["QsgSwitchNode"] = &Default<SwitchNode>;
  samples["QsgTexture"] = &Default<Texture>;
  samples["QsgTextureState"] = &Default<TextureState>;
  samples["QsgVertexColorState"] = &Default<VertexColorState>;
  samples["QsgWireframeState"] = &Default<WireframeState>;
  samples["QsgZBufferState"] = &Default<ZBufferState>;
  samples["QsgNode"] = [] {
    // Children go in at 0 and 3 and nothing is put at 1 or 2, so the gaps between used places have
    // to survive the round trip as well.
    RefPtr<Node> node(new Node(2, 1));
    node->SetName("group");
    node->SetChild(0, new TriMesh());
    node->SetChild(3, new Node());
    // Two states of different classes, so that links to render states are followed as well as
    // links to children.
    node->SetRenderState(new CullState());
    node->SetRenderState(new AlphaState());
    return RefPtr<Object>(node);
  };
  samples["QsgTriMesh"] = [] {
    RefPtr<TriMesh> mesh(new TriMesh());
    mesh->Reallocate(4, 2);
    return RefPtr<Object>(mesh);
  };
  samples["QsgTextureState"] = [] {
    RefPtr<TextureState> state(new TextureState());
    // A chain of three objects: the state refers to the texture and the texture to the image. Only
    // the state is added as top level later, so the save and the size total must both follow the
    // links to reach the other two.
    Texture* texture = new Texture();
    texture->SetImage(new Image("picture.png"));
    // Index 0 is left alone, so the position of the texture has to be kept and not just its
    // presence.
    state->SetTexture(1, texture);
    return RefPtr<Object>(state);
  };
  samples["QsgFloatVeldController"] = [] {
    RefPtr<FloatVeldController> c(new FloatVeldController());
    c->SetName("X Position");
    // This row and the integer, colour and two-component rows each choose a key type before
    // handing over a key list; between them they cover both KEY_BEZIER and KEY_TCB.
    c->SetKeyType(VeldController::KEY_BEZIER);
    c->SetKeys(std::make_unique<VeldKeyList>(36, 3));
    return RefPtr<Object>(c);
  };
  samples["QsgIntVeldController"] = [] {
    RefPtr<IntVeldController> c(new IntVeldController());
    c->SetKeyType(VeldController::KEY_TCB);
    c->SetKeys(std::make_unique<VeldKeyList>(28, 2));
    // The labelled numbers 1 and 4 neither start at 0 nor follow each other, so each number has to
    // be stored along with its text.
    c->AddLabel(1, "FUNC_SUBTRACT");
    c->AddLabel(4, "MAX");
    return RefPtr<Object>(c);
  };
  samples["QsgColorRGBVeldController"] = [] {
    RefPtr<ColorRGBVeldController> c(new ColorRGBVeldController());
    c->SetKeyType(VeldController::KEY_BEZIER);
    c->SetKeys(std::make_unique<VeldKeyList>(120, 2));
    return RefPtr<Object>(c);
  };
  samples["QsgVector2VeldController"] = [] {
    RefPtr<Vector2VeldController> c(new Vector2VeldController());
    c->SetKeyType(VeldController::KEY_TCB);
    c->SetKeys(std::make_unique<VeldKeyList>(36, 3));
    return RefPtr<Object>(c);
  };
  samples["QsgVector3VeldController"] = [] {
    RefPtr<Vector3VeldController> c(new Vector3VeldController());
    // Only a name is set, which covers a controller that was never given keys.
    c->SetName("Scale");
    return RefPtr<Object>(c);
  };
  samples["QsgIVector3VeldController"] = [] {
    RefPtr<IVector3VeldController> c(new IVector3VeldController());
    // X and Z get values that differ in size and sign while Y is left alone, so a load that mixed
    // the components up would change the second save.
    c->SetX(1.0f);
    c->SetZ(-2.0f);
    return RefPtr<Object>(c);
  };
  samples["QsgEulerVeldController"] = [] {
    RefPtr<EulerVeldController> c(new EulerVeldController());
    // GetOrdering returns a reference, so the assignment writes into the controller itself.
    c->GetOrdering() = 5;
    c->SetY(0.5f);
    return RefPtr<Object>(c);
  };
  samples["QsgMorphVeldController"] = [] {
    RefPtr<MorphVeldController> c(new MorphVeldController());
    // Only key 1 gets weights and key 0 stays as created, so the two keys need not take the same
    // space in the stream.
    auto keys = std::make_unique<MorphVeldController::RawKeyList>(2);
    (*keys)[1].weights = {0.5f, 0.25f};
    // Ownership moves to the controller here, so the keys must be filled in before this call; the
    // local pointer is null afterwards.
    c->SetKeys(std::move(keys));
    // The targets hold 2 and 1 elements, so a size worked out from the first target alone would be
    // wrong for the second.
    c->GetTargets().emplace_back(new SmartVector3fDataContainer(2));
    c->GetTargets().emplace_back(new SmartVector3fDataContainer(1));
    auto track = std::make_unique<MorphKeyTrack>();
    track->AddKey()->SetTime(0);
    // The cast is needed to reach the weights and relies on MorphKeyTrack creating its keys as
    // MorphWeightKey. The pointer is not kept, which is why the time of this key is set through
    // index 1 afterwards.
    static_cast<MorphWeightKey*>(track->AddKey())->GetWeights() = {1.0f};
    track->GetKey(1)->SetTime(64);
    c->SetKeyTrack(std::move(track));
    return RefPtr<Object>(c);
  };
  samples["QsgQuaternionVeldController"] = [] {
    RefPtr<QuaternionVeldController> c(new QuaternionVeldController());
    c->SetKeys(std::make_unique<VeldKeyList>(44, 2));
    // As in the morph row, the key list and a separate key track are both present, so the size has
    // to count both.
    auto track = std::make_unique<QuaternionKeyTrack>();
    track->AddKey()->SetTime(0);
    track->AddKey()->SetTime(64);
    c->SetKeyTrack(std::move(track));
    return RefPtr<Object>(c);
  };
  samples["QsgKeyframeController"] = [] {
    RefPtr<KeyframeController> c(new KeyframeController());
    // Two shared times go with the shared quantity of 2 below; change them together.
    c->SetSharedTimes({0.0f, 1.0f});
    c->SetSharedQuantity(2);
    return RefPtr<Object>(c);
  };
  samples["QsgPointController"] = &Default<PointController>;
  samples["QsgParticleController"] = &Default<ParticleController>;
  samples["QsgParticles"] = [] {
    // The count of 2 passed to Particles agrees with the 2 centres and the 2 floats in the list.
    // The other two containers are created without a size.
    SmartVector3fDataContainer* centres = new SmartVector3fDataContainer(2);
    return RefPtr<Object>(new Particles(2, centres, new SmartVector3fDataContainer(), new SmartColorRGBDataContainer(),
                                        {1.0f, 2.0f}, true, false, false, false, true));
  };
  samples["QsgIKGoal"] = &Default<IKGoal>;
  samples["QsgIKJoint"] = &Default<IKJoint>;
  samples["QsgIKController"] = [] {
    // The goal is built with two null pointers, so the sample covers unset links inside an object
    // that is itself reached through a link.
    RefPtr<IKController> c(new IKController({new IKJoint()}, {new IKGoal(nullptr, nullptr, 0.5f)}, 3, 1));
    return RefPtr<Object>(c);
  };
  samples["QsgSkinController"] = [] {
    RefPtr<SkinController> c(new SkinController());
    // The bone is null while its one vertex entry is real, so a null link has to be saved and
    // loaded next to actual data.
    c->AddBone(nullptr, {{0, 1.0f, Vector3(1, 2, 3)}});
    return RefPtr<Object>(c);
  };
  // The argument in these six rows follows from shape and degree. A rectangle takes 3 x 3 = 9 or 4
  // x 4 = 16 points, a triangle 3 x 4 / 2 = 6 or 4 x 5 / 2 = 10, and a cylinder two rows of 3 or
  // 4, giving 6 or 8.
  samples["QsgBezierRectangle2"] = [] { return RefPtr<Object>(Patch<BezierRectangle2>(9)); };
  samples["QsgBezierRectangle3"] = [] { return RefPtr<Object>(Patch<BezierRectangle3>(16)); };
  samples["QsgBezierTriangle2"] = [] { return RefPtr<Object>(Patch<BezierTriangle2>(6)); };
  samples["QsgBezierTriangle3"] = [] { return RefPtr<Object>(Patch<BezierTriangle3>(10)); };
  samples["QsgBezierCylinder2"] = [] { return RefPtr<Object>(Patch<BezierCylinder2>(6)); };
  samples["QsgBezierCylinder3"] = [] { return RefPtr<Object>(Patch<BezierCylinder3>(8)); };
  samples["QsgBezierMesh"] = [] {
    RefPtr<SmartVector3fDataContainer> points(new SmartVector3fDataContainer(9));
    // The remainder gives the column and the quotient the row of a flat 3 x 3 grid: k = 5 becomes
    // (2, 1, 0).
    for (int k = 0; k < 9; ++k) (*points)[k] = Vector3(float(k % 3), float(k / 3), 0.0f);
    // Both patches index the same 9 points, the rectangle using 0 to 8 and the triangle 0 to 5, so
    // neither reaches past the container.
    std::vector<RefPtr<BezierPatch>> patches{Patch<BezierRectangle2>(9), Patch<BezierTriangle2>(6)};
    RefPtr<BezierMesh> mesh(new BezierMesh(9, points, nullptr, nullptr, patches));
    mesh->SetTessellationLevel(1);
    return RefPtr<Object>(mesh);
  };
  samples["QsgPlanarShadow"] = [] {
    // The node, mesh and light can be reached only through the sample, so they are saved only if
    // the stream follows its links. The reflection, gloss map, bump map and projected texture rows
    // work the same way.
    return RefPtr<Object>(new PlanarShadow(new Node(), new TriMesh(), new DirectionalLight()));
  };
  samples["QsgPlanarReflection"] = [] { return RefPtr<Object>(new PlanarReflection(new Node(), new TriMesh(), 0.3f)); };
  samples["QsgGlossMap"] = [] { return RefPtr<Object>(new GlossMap(new Node(), new Texture(), 1)); };
  samples["QsgBumpMap"] = [] {
    return RefPtr<Object>(new BumpMap(new Node(), new Texture(), new DirectionalLight(), true));
  };
  samples["QsgProjectedTexture"] = [] {
    return RefPtr<Object>(new ProjectedTexture(new Node(), new Camera(), new Texture(), 2));
  };
  samples["QsgBspNode"] = [] {
    RefPtr<BspNode> node(new BspNode());
    node->model_plane = Plane(Vector3(0, 0, 1), 2.0f);
    // Only the positive side is given a child, so one link is set and the other stays as
    // constructed.
    node->SetPositiveChild(new TriMesh());
    return RefPtr<Object>(node);
  };
  samples["QsgBspTree"] = [] {
    BspTriangleList list;
    // The second triangle is the first moved down by 1 in z. The planes z = 0 and z = -1 are
    // parallel, so neither triangle is cut by the plane of the other.
    BspTree::AddTriangle(list, Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
    BspTree::AddTriangle(list, Vector3(0, 0, -1), Vector3(1, 0, -1), Vector3(0, 1, -1));
    return RefPtr<Object>(new BspTree(list));
  };
  samples["QsgClodMesh"] = [] {
    RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer());
    RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer());
    // A 3 x 3 grid in which the odd-numbered points are raised by 1: i = 5 becomes (2, 1, 1).
    for (int i = 0; i < 9; ++i) vertices->GetVector().emplace_back(float(i % 3), float(i / 3), float(i % 2));
    // 24 indices make 8 triangles, matching the 8 passed to ClodMesh, with two for each of the
    // four grid cells. The first cell is 0, 1, 4 and 0, 4, 3.
    indices->GetVector() = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4, 3, 4, 7, 3, 7, 6, 4, 5, 8, 4, 8, 7};
    RefPtr<ClodMesh> mesh(new ClodMesh(9, vertices, nullptr, nullptr, nullptr, 8, indices));
    // The target has to be set before SelectRecord runs, or the selection would not take it into
    // account.
    mesh->SetTargetRecord(1);
    mesh->SelectRecord();
    return RefPtr<Object>(mesh);
  };
  samples["QsgPortal"] = [] {
    return RefPtr<Object>(new Portal({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0)}, nullptr, true));
  };
  samples["QsgConvexRegion"] = [] {
    RefPtr<Portal> portal(new Portal({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0)}, nullptr, true));
    // The list pairs a real portal with a null entry, so the region has to keep the empty place
    // too.
    return RefPtr<Object>(new ConvexRegion({portal, nullptr}, new TriMesh()));
  };
  samples["QsgConvexRegionManager"] = [] {
    RefPtr<ConvexRegionManager> manager(new ConvexRegionManager(true));
    manager->SetPositiveChild(new ConvexRegion());
    return RefPtr<Object>(manager);
  };
  samples["QsgTerrainPage"] = [] {
    // A side of 5 needs 5 x 5 = 25 heights, so the first argument and the length of the vector
    // must change together.
    return RefPtr<Object>(new TerrainPage(5, std::vector<uint16_t>(25, 7), Vector2(1, 2), -1.0f, 3.0f, 0.5f));
  };
  samples["QsgEffectModel"] = &Default<EffectModel>;
  samples["QsgEffectBillboard"] = &Default<EffectBillboard>;
  samples["QsgEffectTexTransformer"] = &Default<EffectTexTransformer>;
  samples["QsgEffectTexDisplacement"] = &Default<EffectTexDisplacement>;
  samples["QsgEffectSpikes"] = &Default<EffectSpikes>;
  samples["QsgEffectBillboardWithTrail"] = &Default<EffectBillboardWithTrail>;
  samples["QsgEffectStream"] = &Default<EffectStream>;
  samples["QsgEffectTCBCurveField"] = &Default<EffectTCBCurveField>;
  samples["QsgEffectTCBCurveMorph"] = &Default<EffectTCBCurveMorph>;
  samples["QsgEffectMetaballs"] = &Default<EffectMetaballs>;
  samples["QsgOpenGLCamera"] = [] { return RefPtr<Object>(new OpenGLCamera(640.0f, 480.0f)); };
  samples["QsgShaderConst"] = [] { return RefPtr<Object>(new ShaderConst("c", 2, 3, 6, 3)); };
  samples["QsgShaderConstants"] = [] {
    RefPtr<ShaderConstants> list(new ShaderConstants());
    list->AddConstant("a", 0, 1, 23, 0);
    // A constant with a null name next to a named one covers both forms in the same list.
    list->AddConstant(nullptr, 1, 2, 22, 0);
    return RefPtr<Object>(list);
  };
  samples["QsgVertexShader"] = [] {
    RefPtr<VertexShader> shader(new VertexShader());
    shader->SetProgram(0, "!!ARBvp1.0\nEND\n", 9);
    RefPtr<ShaderConstants> list(new ShaderConstants());
    list->AddConstant("a", 0, 1, 23, 0);
    shader->SetConstants(list);
    return RefPtr<Object>(shader);
  };
  samples["QsgPixelShader"] = [] {
    RefPtr<PixelShader> shader(new PixelShader());
    // Only index 1 is given a program, which covers a shader whose first place was never set.
    shader->SetProgram(1, "second only", 10);
    return RefPtr<Object>(shader);
  };
  return samples;
}

// Starts the engine once, before the first test of the suite, because both tests read or load
// through the factory map.
class StreamClassSizesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
};

// Runs from the registry to the table, so a newly registered loadable class without a row fails
// here under its own name.
TEST_F(StreamClassSizesTest, EveryStreamableClassHasASample) {
  const auto samples = Samples();
  ASSERT_NE(nullptr, StreamFactoryMap::Get());
  for (const auto& entry : StreamFactoryMap::Get()->GetEntries()) {
    // A class registered without a load function, such as an abstract base, cannot be created from
    // a stream and so needs no sample.
    if (entry.second.create_from_stream == nullptr) continue;
    EXPECT_EQ(1u, samples.count(entry.first)) << "no sample for " << entry.first;
  }
}

TEST_F(StreamClassSizesTest, SaveWritesExactlyTheStreamSizeAndReloads) {
  for (const auto& sample : Samples()) {
    // Adds the class name to each failure below. A failed ASSERT ends the whole test, leaving
    // later samples unchecked, while a failed EXPECT lets the loop go on.
    SCOPED_TRACE(sample.first);
    RefPtr<Object> object = sample.second();
    ASSERT_NE(nullptr, object.Get());
    // Catches a row filed under the wrong key, which the registry check could not tell from a
    // right one.
    EXPECT_STREQ(sample.first.c_str(), object->GetTypeRecord()->GetName());
    Stream out;
    out.AddTopLevel(object);
    const int total = out.GetTotalStreamSize();
    std::vector<uint8_t> saved;
    ASSERT_TRUE(out.SaveToBuffer(saved));
    // The saved buffer is 13 bytes longer than the reported total, whatever the graph: a total of
    // 200 must give 213 bytes.
    EXPECT_EQ(static_cast<std::size_t>(13 + total), saved.size());

    Stream in;
    ASSERT_TRUE(in.LoadFromMemory(0, static_cast<int>(saved.size()), saved.data()));
    ASSERT_EQ(1, in.GetTopLevelCount());
    // The type must be the very same class; a base or derived class would not do.
    EXPECT_TRUE(in.GetTopLevel(0)->IsExactly(*object->GetTypeRecord()));
    EXPECT_EQ(object->GetStreamSize(), in.GetTopLevel(0)->GetStreamSize());
    std::vector<uint8_t> again;
    // Saving the loaded graph must repeat the first buffer byte for byte, which also catches a
    // field that is read back wrongly without changing any size.
    ASSERT_TRUE(in.SaveToBuffer(again));
    EXPECT_EQ(saved, again);
  }
}

}  // namespace
